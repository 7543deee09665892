/*
 * Reads timestamp text through one strict parser and words the result as an age or a date. Both
 * wordings go through that parser first, so text it rejects gives nothing in either. The parsed
 * time is held in UTC, which lets it be compared with any `now` and moved to local time just
 * before it is shown.
 */
#include "TaskTimestamp.h"

#include <Foundation/LanguageManager.h>
#include <Foundation/RelativeTimeText.h>

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

namespace TaskTimestamp {

std::optional<QDateTime> parse(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,9}))?(?:(Z)|([+-])(\d{2}):(\d{2}))$)"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QString fraction = m.captured(7);
    // The fraction is cut or padded to three digits: "5" becomes "500" and so 500 ms, while
    // "123456789" becomes 123 ms.
    const int milliseconds = fraction.isEmpty() ? 0 : fraction.left(3).leftJustified(3, QLatin1Char('0')).toInt();
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), milliseconds);
    // The pattern checks digits, not ranges, so month 13 or second 60 gets this far and is refused
    // here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int offsetSeconds = 0;
    if (m.captured(8).isEmpty()) {
        const int hours = m.captured(10).toInt();
        const int minutes = m.captured(11).toInt();
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        // "-05:30" gives (5 * 3600 + 30 * 60) * -1 = -19800 seconds; "Z" skips this block and
        // keeps 0.
        offsetSeconds = (hours * 3600 + minutes * 60) * (m.captured(9) == QLatin1String("-") ? -1 : 1);
    }
    const QDateTime parsed(date, time, QTimeZone(offsetSeconds));
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toUTC();
}

std::optional<QString> relative(const QString &text, const QDateTime &now)
{
    const auto when = parse(text);
    if (!when)
        return std::nullopt;
    // Whole seconds, as the relay's times are read.
    const RelativeTimeText::Age age = RelativeTimeText::shortAge(double(when->secsTo(now)));
    const QVariantList count{QString::number(age.count)};
    switch (age.unit) {
    case RelativeTimeText::Age::Unit::Now: return LanguageManager::text(QStringLiteral("taskboard.age.now"));
    case RelativeTimeText::Age::Unit::Minutes: return LanguageManager::text(QStringLiteral("taskboard.age.minutes"), count);
    case RelativeTimeText::Age::Unit::Hours: return LanguageManager::text(QStringLiteral("taskboard.age.hours"), count);
    case RelativeTimeText::Age::Unit::Days: return LanguageManager::text(QStringLiteral("taskboard.age.days"), count);
    }
    return std::nullopt;
}

std::optional<QString> displayTime(const QString &text)
{
    const auto when = parse(text);
    if (!when)
        return std::nullopt;
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(when->toLocalTime(), QStringLiteral("MMM d, yyyy · h:mm AP"));
}

} // namespace TaskTimestamp
