/*
 * Scans a text for "%" directives and either fills each from a list of values or reports it.
 * format() and placeholders() both rely on parseDirective(), so they agree on what counts as a
 * directive and on how sequential ones are numbered. In format() the directive's position picks
 * the value and its kind picks the wording in render(), which falls back to textOf() when the
 * value does not fit the kind. Nothing is kept between calls.
 */
#include "PlaceholderFormatter.h"

#include <QDate>
#include <QDateTime>

#include <cmath>
#include <limits>

namespace {

// One "%..." directive found at text[start]; `length` 0 means none.
struct Directive {
    // Counts from the "%" through the conversion character. It is also the validity flag: a parse
    // that gives up leaves it 0 even if position or precision is already set, so test it first.
    qsizetype length = 0;
    bool literalPercent = false;
    int position = 0;  // explicit "N$" position, 0 when sequential
    // -1 when the text gives none; render() then uses 6 decimals for Real.
    int precision = -1;
    PlaceholderFormatter::Kind kind = PlaceholderFormatter::Kind::Text;
};

constexpr int kMaxPosition = 99;
constexpr int kMaxPrecision = 20;

// Reads in printf order: position, flags, width, precision, length modifiers, conversion. "%1$.2f"
// gives position 1, precision 2, kind Real and length 6.
Directive parseDirective(const QString &text, qsizetype start)
{
    Directive directive;
    qsizetype i = start + 1;
    const qsizetype end = text.size();
    if (i >= end)
        return directive;
    if (text.at(i) == QLatin1Char('%')) {
        directive.length = 2;
        directive.literalPercent = true;
        return directive;
    }

    // Optional "N$" position.
    qsizetype digitsEnd = i;
    while (digitsEnd < end && text.at(digitsEnd).isDigit() && digitsEnd - i < 3)
        ++digitsEnd;
    // Only a "$" makes these digits a position. Otherwise `i` stays put and they are read again as
    // flags and width: in "%05d" the "0" is a flag and the "5" a width, and the directive stays
    // sequential.
    if (digitsEnd > i && digitsEnd < end && text.at(digitsEnd) == QLatin1Char('$')) {
        const int position = text.mid(i, digitsEnd - i).toInt();
        if (position < 1 || position > kMaxPosition)
            return directive;
        directive.position = position;
        i = digitsEnd + 1;
    }

    // Flags and width are accepted and ignored.
    while (i < end && QStringLiteral("-+ 0#'").contains(text.at(i)))
        ++i;
    // Space is among the flags above, so "100% done" contains the directive "% d"; a literal
    // percent sign there has to be written "%%".
    for (int n = 0; i < end && text.at(i).isDigit() && n < 3; ++n)
        ++i;
    if (i < end && text.at(i) == QLatin1Char('.')) {
        ++i;
        qsizetype precisionStart = i;
        while (i < end && text.at(i).isDigit() && i - precisionStart < 2)
            ++i;
        // No digits after the dot read as 0, so "%.f" shows no decimals; "%.25f" is held to 20.
        directive.precision = qMin(text.mid(precisionStart, i - precisionStart).toInt(), kMaxPrecision);
    }
    // Length modifiers: hh h l ll q z t j L.
    while (i < end && QStringLiteral("hlqztjL").contains(text.at(i)))
        ++i;
    if (i >= end)
        return directive;

    const QChar conversion = text.at(i);
    if (conversion == QLatin1Char('@') || conversion == QLatin1Char('s'))
        directive.kind = PlaceholderFormatter::Kind::Text;
    else if (conversion == QLatin1Char('d') || conversion == QLatin1Char('i') || conversion == QLatin1Char('u'))
        directive.kind = PlaceholderFormatter::Kind::Integer;
    else if (conversion == QLatin1Char('f') || conversion == QLatin1Char('F') || conversion == QLatin1Char('g')
             || conversion == QLatin1Char('e'))
        directive.kind = PlaceholderFormatter::Kind::Real;
    else
        return directive;
    // Set only once the conversion is recognised, so a text that ends early ("%1$") or has an
    // unknown letter ("%x") counts as no directive.
    directive.length = i + 1 - start;
    return directive;
}

// Works on its own copy, so the caller's locale keeps its options. 12345 stays "12345" in a locale
// that would group it, while the decimal separator remains the locale's.
QLocale withoutGrouping(QLocale locale)
{
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale;
}

// Bool and strings are left out on purpose: render() relies on this to keep a bool under "%f" as
// text, although QVariant can convert it to a double.
bool isNumeric(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Empty when the value has no integer reading, such as the string "12.5"; render() then shows the
// value as text.
std::optional<qlonglong> integerValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double number = value.toDouble();
        // Converting a NaN, an infinity or a double outside the 64-bit range is undefined
        // behaviour in C++. The limit lies just under 2^63, about 9.223e18.
        if (!std::isfinite(number) || std::fabs(number) >= 9.2e18)
            return std::nullopt;
        return static_cast<qlonglong>(number);  // toward zero, as an integer conversion does
    }
    if (value.typeId() == QMetaType::ULongLong) {
        const qulonglong unsignedValue = value.toULongLong();
        if (unsignedValue > qulonglong(std::numeric_limits<qlonglong>::max()))
            return std::nullopt;
        return qlonglong(unsignedValue);
    }
    // "%d" shows true as "1", while "%@" shows it as "true".
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? 1 : 0;
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    if (ok && value.typeId() != QMetaType::QString)
        return number;
    if (value.typeId() == QMetaType::QString) {
        const qlonglong parsed = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return parsed;
    }
    return std::nullopt;
}

QString textOf(const QVariant &value, const QLocale &locale)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return locale.toString(value.toDateTime(), QLocale::ShortFormat);
    case QMetaType::QDate:
        return locale.toString(value.toDate(), QLocale::ShortFormat);
    case QMetaType::Double:
    case QMetaType::Float: {
        const double number = value.toDouble();
        if (!std::isfinite(number))
            return value.toString();
        // The shortest form that reads back as the same double: 0.1 gives "0.1", with no padding
        // zeros.
        return withoutGrouping(locale).toString(number, 'g', QLocale::FloatingPointShortest);
    }
    default:
        // Double and Float have their own case above, so only the integer types reach this
        // conversion.
        if (isNumeric(value))
            return withoutGrouping(locale).toString(value.toLongLong());
        return value.toString();
    }
}

QString render(const Directive &directive, const QVariant &value, const QLocale &locale)
{
    switch (directive.kind) {
    case PlaceholderFormatter::Kind::Text:
        return textOf(value, locale);
    case PlaceholderFormatter::Kind::Integer:
        if (const std::optional<qlonglong> number = integerValue(value))
            return withoutGrouping(locale).toString(*number);
        return textOf(value, locale);
    case PlaceholderFormatter::Kind::Real: {
        bool ok = false;
        const double number = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                                                                   : value.toDouble(&ok);
        // "%.1f" turns 3 into "3.0" and the string "2.5" into "2.5"; a date, a bool or "abc" goes
        // to textOf() instead.
        if (ok && std::isfinite(number) && (isNumeric(value) || value.typeId() == QMetaType::QString))
            return withoutGrouping(locale).toString(number, 'f', directive.precision < 0 ? 6 : directive.precision);
        return textOf(value, locale);
    }
    }
    return textOf(value, locale);
}

} // namespace

// The scan moves over `text`, not `result`, so a "%" inside an inserted value is never taken for a
// directive.
QString PlaceholderFormatter::format(const QString &text, const QVariantList &values, const QLocale &locale)
{
    QString result;
    result.reserve(text.size());
    int sequential = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype percent = text.indexOf(QLatin1Char('%'), i);
        if (percent < 0) {
            result.append(QStringView(text).mid(i));
            break;
        }
        result.append(QStringView(text).mid(i, percent - i));
        const Directive directive = parseDirective(text, percent);
        if (directive.length == 0) {
            // Copies just the "%" and resumes right after it, so in "%x%d" the "%d" is still found
            // and filled.
            result.append(QLatin1Char('%'));
            i = percent + 1;
            continue;
        }
        i = percent + directive.length;
        if (directive.literalPercent) {
            result.append(QLatin1Char('%'));
            continue;
        }
        // An explicit position does not advance the counter: "%@ %2$@ %@" takes values 1, 2 and 2.
        const int position = directive.position > 0 ? directive.position : ++sequential;
        const QVariant value = values.value(position - 1);
        // The placeholder has already used its sequential number here, so later ones do not shift:
        // "%@ %@" with a null and "B" gives "%@ B".
        if (position > values.size() || !value.isValid() || value.isNull()) {
            result.append(QStringView(text).mid(percent, directive.length));
            continue;
        }
        result.append(render(directive, value, locale));
    }
    return result;
}

QList<PlaceholderFormatter::Placeholder> PlaceholderFormatter::placeholders(const QString &text, bool *malformed)
{
    QList<Placeholder> found;
    if (malformed)
        *malformed = false;
    int sequential = 0;
    qsizetype i = 0;
    while ((i = text.indexOf(QLatin1Char('%'), i)) >= 0) {
        const Directive directive = parseDirective(text, i);
        if (directive.length == 0) {
            if (malformed)
                *malformed = true;
            ++i;
            continue;
        }
        i += directive.length;
        if (directive.literalPercent)
            continue;
        // Numbered as format() does and with repeats kept: "%@ %1$d" gives position 1 twice, as
        // Text and as Integer.
        found.append({directive.position > 0 ? directive.position : ++sequential, directive.kind});
    }
    return found;
}
