/*
 * Turns a written deadline into a moment by trying strict forms in turn: a bare date, a time with
 * an offset, a wall-clock time in the given zone, then the older written forms. `parse` trims the
 * text and the first reader to return a value wins; a reader returns nothing both when its pattern
 * does not match and when the numbers name no real date or time. Text that gets past them all is
 * logged, with a mutex-guarded set remembering which values were already reported. The readers
 * themselves keep nothing between calls but their constant patterns.
 */
#include "DecisionDeadline.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>

Q_LOGGING_CATEGORY(lcDecisionDeadline, "com.quindarvel.vorlix.decision-deadline")

namespace DecisionDeadline {

namespace {

// Spaces (every Unicode space separator) and tabs, not line breaks.
bool isTrimmed(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// Moves inwards from both ends. The comparison of `start` with `end` comes first in each loop, so
// blank text ends as an empty string and is never read out of range.
QString trimmed(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isTrimmed(text.at(start)))
        ++start;
    while (end > start && isTrimmed(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// A card's deadline is read on every redraw: its problem is logged the first
// time only. The values remembered are bounded; past that they start over.
bool firstTimeUnreadable(const QString &value)
{
    // Shared by every caller, and parsing may happen on several threads at once, so the set is
    // only touched under the lock.
    static QMutex mutex;
    static QSet<QString> logged;
    constexpr qsizetype kRemembered = 1024;
    QMutexLocker lock(&mutex);
    if (logged.contains(value))
        return false;
    // Checked after the lookup, so a value already known never empties the set. After a clear, an
    // earlier value is logged once more when it is next seen.
    if (logged.size() >= kRemembered)
        logged.clear();
    logged.insert(value);
    return true;
}

// The groups read this way hold at most four digits, so toInt cannot overflow. A fraction of
// unlimited length goes through fractionMilliseconds instead.
int number(const QRegularExpressionMatch &match, int group)
{
    return match.captured(group).toInt();
}

// Rejects days the calendar lacks: 2024-02-29 is a date, 2025-02-29 gives nothing.
std::optional<QDate> dateOf(int year, int month, int day)
{
    const QDate date(year, month, day);
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// Hours run to 23 and seconds to 59, so 24:00 and a leap second written as :60 both give nothing.
std::optional<QTime> timeOf(int hour, int minute, int second = 0, int millisecond = 0)
{
    if (!QTime::isValid(hour, minute, second, millisecond))
        return std::nullopt;
    return QTime(hour, minute, second, millisecond);
}

// Milliseconds of a fraction's digits ("5" is 500, "2500" is 250).
int fractionMilliseconds(const QString &digits)
{
    // Padding and then cutting truncates rather than rounds: "7" becomes "7000" and then 700,
    // while "9999" becomes 999. The result therefore never reaches 1000, which timeOf would
    // refuse.
    const QString padded = (digits + QStringLiteral("000")).left(3);
    return padded.toInt();
}

// An invalid zone makes the QDateTime invalid too, so it ends here as no value.
std::optional<QDateTime> at(const QDate &date, const QTime &time, const QTimeZone &zone)
{
    QDateTime value(date, time, zone);
    return value.isValid() ? std::optional<QDateTime>(value) : std::nullopt;
}

// "Z", or "+hh:mm" / "-hh:mm" (optionally ":ss"), as seconds east of UTC.
std::optional<int> offsetSeconds(const QString &text, bool allowSeconds)
{
    if (text == QLatin1String("Z"))
        return 0;
    static const QRegularExpression form(QStringLiteral("^([+-])([0-9]{2}):([0-9]{2})(?::([0-9]{2}))?$"));
    const auto match = form.match(text);
    // Group 4 holds the offset's seconds. Callers reading the strict internet forms refuse them.
    if (!match.hasMatch() || (!allowSeconds && match.hasCaptured(4)))
        return std::nullopt;
    const int hours = number(match, 2);
    const int minutes = number(match, 3);
    const int seconds = match.hasCaptured(4) ? number(match, 4) : 0;
    if (hours > 23 || minutes > 59 || seconds > 59)
        return std::nullopt;
    // "-05:30" gives 5 * 3600 + 30 * 60 = 19800, returned as -19800.
    const int total = hours * 3600 + minutes * 60 + seconds;
    return match.captured(1) == QLatin1String("-") ? -total : total;
}

// QTimeZone takes a narrower range than offsetSeconds lets through: "+23:00" passes there, but
// makes an invalid zone here, and `at` then returns nothing.
std::optional<QDateTime> zonedAt(const QDate &date, const QTime &time, int offset)
{
    return at(date, time, QTimeZone(offset));
}

const QStringList &englishMonths()
{
    // Fixed English names, so a written month reads the same whatever the system's language. The
    // order matters, because monthNumber derives the number from the position.
    static const QStringList months{
        QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),
        QStringLiteral("April"),   QStringLiteral("May"),      QStringLiteral("June"),
        QStringLiteral("July"),    QStringLiteral("August"),   QStringLiteral("September"),
        QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};
    return months;
}

// 1...12 for an English month name, abbreviated ("Mar") or full ("March").
std::optional<int> monthNumber(const QString &name, bool abbreviated)
{
    const QStringList &months = englishMonths();
    for (int i = 0; i < months.size(); ++i) {
        const QString candidate = abbreviated ? months.at(i).left(3) : months.at(i);
        // "mar" equals the first three letters of "March" at index 2 and gives 3. "Sept" is
        // neither the three-letter nor the full form and gives nothing.
        if (name.compare(candidate, Qt::CaseInsensitive) == 0)
            return i + 1;
    }
    return std::nullopt;
}

std::optional<QDateTime> dateOnly(const QString &text, const QTimeZone &zone)
{
    // The length is checked as well because `$` also matches just before a final line break, which
    // would let an eleven-character text through.
    if (text.size() != 10)
        return std::nullopt;
    static const QRegularExpression form(QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})$"));
    const auto match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // The written day itself must exist before a day is added: "2025-02-28" gives midnight
    // starting 1 March, but "2025-02-30" gives nothing rather than rolling over.
    const auto date = dateOf(number(match, 1), number(match, 2), number(match, 3));
    if (!date)
        return std::nullopt;
    // Midnight starting the next calendar day (23 or 25 hours across a
    // daylight-saving change).
    return at(date->addDays(1), QTime(0, 0), zone);
}

} // namespace

// Tries five patterns that overlap: a text fitting the first also fits the fourth, with the same
// result. The last three add times without seconds and offsets with seconds.
// "2025-03-09T12:30+05:30" is read by the third and means 07:00 UTC.
std::optional<QDateTime> parseZoned(const QString &text)
{
    // ISO 8601 internet time, without and then with fractional seconds.
    static const QRegularExpression internet(QStringLiteral(
        "^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(Z|[+-][0-9]{2}:[0-9]{2})$"));
    static const QRegularExpression internetFraction(QStringLiteral(
        "^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})\\.([0-9]+)(Z|[+-][0-9]{2}:[0-9]{2})$"));
    // The written forms with an offset: minutes, seconds, milliseconds.
    static const QRegularExpression minutes(QStringLiteral(
        "^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2})(Z|[+-][0-9]{2}:[0-9]{2}(?::[0-9]{2})?)$"));
    static const QRegularExpression seconds(QStringLiteral(
        "^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(Z|[+-][0-9]{2}:[0-9]{2}(?::[0-9]{2})?)$"));
    static const QRegularExpression millis(QStringLiteral(
        "^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})\\.([0-9]{3})(Z|[+-][0-9]{2}:[0-9]{2}(?::[0-9]{2})?)$"));

    const auto read = [&](const QRegularExpression &form, bool hasSeconds, bool hasFraction,
                          bool offsetMayHaveSeconds) -> std::optional<QDateTime> {
        const auto match = form.match(text);
        if (!match.hasMatch())
            return std::nullopt;
        const auto date = dateOf(number(match, 1), number(match, 2), number(match, 3));
        // The offset sits in the group after the last time part: 6 with minutes only, 7 with
        // seconds, and 8 when a fraction takes group 7.
        const int next = hasSeconds ? 7 : 6;
        const int second = hasSeconds ? number(match, 6) : 0;
        const int fraction = hasFraction ? fractionMilliseconds(match.captured(7)) : 0;
        const auto time = timeOf(number(match, 4), number(match, 5), second, fraction);
        const auto offset = offsetSeconds(match.captured(hasFraction ? next + 1 : next), offsetMayHaveSeconds);
        if (!date || !time || !offset)
            return std::nullopt;
        return zonedAt(*date, *time, *offset);
    };
    if (auto value = read(internet, true, false, false))
        return value;
    if (auto value = read(internetFraction, true, true, false))
        return value;
    if (auto value = read(minutes, false, false, true))
        return value;
    if (auto value = read(seconds, true, false, true))
        return value;
    return read(millis, true, true, true);
}

std::optional<QDateTime> parseLocal(const QString &text, const QTimeZone &zone)
{
    // Index 10 is the place right after a ten-character date, so "2025-03-09 14:30" is read as
    // "2025-03-09T14:30". A space elsewhere stays and fails the pattern.
    QString local = text;
    if (local.size() >= 11 && local.at(10) == QLatin1Char(' '))
        local[10] = QLatin1Char('T');
    static const QRegularExpression form(QStringLiteral(
        "^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:\\.([0-9]{3}))?)?$"));
    const auto match = form.match(local);
    if (!match.hasMatch())
        return std::nullopt;
    const auto date = dateOf(number(match, 1), number(match, 2), number(match, 3));
    const int second = match.hasCaptured(6) ? number(match, 6) : 0;
    // The pattern admits exactly three fraction digits, so they already are milliseconds and need
    // no padding.
    const int fraction = match.hasCaptured(7) ? number(match, 7) : 0;
    const auto time = timeOf(number(match, 4), number(match, 5), second, fraction);
    if (!date || !time)
        return std::nullopt;
    return at(*date, *time, zone);
}

std::optional<QDateTime> parseLegacy(const QString &text, const QTimeZone &zone)
{
    // "yyyy/MM/dd HH:mm" and with ":ss".
    static const QRegularExpression slashed(
        QStringLiteral("^([0-9]{4})/([0-9]{2})/([0-9]{2}) ([0-9]{2}):([0-9]{2})(?::([0-9]{2}))?$"));
    if (const auto match = slashed.match(text); match.hasMatch()) {
        const auto date = dateOf(number(match, 1), number(match, 2), number(match, 3));
        const auto time =
            timeOf(number(match, 4), number(match, 5), match.hasCaptured(6) ? number(match, 6) : 0);
        if (date && time)
            return at(*date, *time, zone);
        // The slashed form matched but names no real moment. The named form below starts with a
        // letter, so going on could not help.
        return std::nullopt;
    }
    // "MMM d, yyyy" or "MMMM d, yyyy", optionally with " HH:mm" or " HH:mm:ss".
    static const QRegularExpression named(QStringLiteral(
        "^([A-Za-z]+) ([0-9]{1,2}), ([0-9]{4})(?: ([0-9]{2}):([0-9]{2})(?::([0-9]{2}))?)?$"));
    const auto match = named.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QString monthName = match.captured(1);
    // Tries the short form first and then the full one, so both spellings share one pattern.
    auto month = monthNumber(monthName, true);
    if (!month)
        month = monthNumber(monthName, false);
    if (!month)
        return std::nullopt;
    // The text runs month, day, year, so the groups are reordered: "Mar 9, 2025" calls
    // dateOf(2025, 3, 9).
    const auto date = dateOf(number(match, 3), *month, number(match, 2));
    if (!date)
        return std::nullopt;
    // This differs from dateOnly: "Mar 9, 2025" is midnight starting 9 March, while "2025-03-09"
    // is midnight starting 10 March.
    if (!match.hasCaptured(4))
        return at(*date, QTime(0, 0), zone);  // the start of the named day
    const auto time = timeOf(number(match, 4), number(match, 5), match.hasCaptured(6) ? number(match, 6) : 0);
    if (!time)
        return std::nullopt;
    return at(*date, *time, zone);
}

std::optional<QDateTime> parse(const std::optional<QString> &text, const QTimeZone &zone)
{
    if (!text)
        return std::nullopt;
    const QString value = trimmed(*text);
    if (value.isEmpty())
        return std::nullopt;
    if (auto date = dateOnly(value, zone))
        return date;
    if (auto zoned = parseZoned(value))
        return zoned;
    if (auto local = parseLocal(value, zone))
        return local;
    if (auto legacy = parseLegacy(value, zone))
        return legacy;
    // The trimmed value is the one remembered, so the same text with different padding is reported
    // once.
    if (firstTimeUnreadable(value))
        qCCritical(lcDecisionDeadline, "Ignoring unparseable decision deadline: %s", qUtf8Printable(value));
    return std::nullopt;
}

std::optional<QDateTime> parse(const std::optional<QString> &text)
{
    return parse(text, QTimeZone::systemTimeZone());
}

// Runs the full parse in the system's time zone, so asking this may itself write the log entry.
// Absent and blank texts count as no deadline, not as unreadable ones.
bool isUnparseable(const std::optional<QString> &text)
{
    if (!text || trimmed(*text).isEmpty())
        return false;
    return !parse(text).has_value();
}

} // namespace DecisionDeadline
