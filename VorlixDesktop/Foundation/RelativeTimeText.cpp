/*
 * Words the distance between two times, in a long and a short form. The long one goes through
 * span(), which picks unit and signed count, and then ICU; the short one goes through shortAge()
 * and the app's own texts. Both take milliseconds, work in seconds and cut to whole units.
 */
#include "RelativeTimeText.h"

#include "LanguageManager.h"

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <cmath>
#include <limits>

namespace RelativeTimeText {

namespace {

constexpr double kMinute = 60;
constexpr double kHour = 60 * kMinute;
constexpr double kDay = 24 * kHour;
constexpr double kWeek = 7 * kDay;
// An average year, which makes kMonth 30.4375 days: 30 days still read as 4 weeks, and 364 days as
// 11 months.
constexpr double kYear = 365.25 * kDay;
constexpr double kMonth = kYear / 12;

URelativeDateTimeUnit icuUnit(Unit unit)
{
    switch (unit) {
    case Unit::Second: return UDAT_REL_UNIT_SECOND;
    case Unit::Minute: return UDAT_REL_UNIT_MINUTE;
    case Unit::Hour: return UDAT_REL_UNIT_HOUR;
    case Unit::Day: return UDAT_REL_UNIT_DAY;
    case Unit::Week: return UDAT_REL_UNIT_WEEK;
    case Unit::Month: return UDAT_REL_UNIT_MONTH;
    case Unit::Year: return UDAT_REL_UNIT_YEAR;
    }
    return UDAT_REL_UNIT_SECOND;
}

} // namespace

// A time 90 seconds ago gives floor(90 / 60) = 1 with a negative sign, so -1 Minute.
Span span(int64_t thenMs, int64_t nowMs)
{
    // In doubles: the difference of any two 64-bit times stays finite.
    const double seconds = (double(thenMs) - double(nowMs)) / 1000.0;
    const double distance = std::fabs(seconds);
    const double sign = seconds < 0 ? -1 : 1;
    // Floors the distance before applying the sign, so past and future both round toward zero.
    const auto whole = [&](double step, Unit unit) { return Span{sign * std::floor(distance / step), unit}; };
    if (distance < kMinute)
        return whole(1, Unit::Second);
    if (distance < kHour)
        return whole(kMinute, Unit::Minute);
    if (distance < kDay)
        return whole(kHour, Unit::Hour);
    if (distance < kWeek)
        return whole(kDay, Unit::Day);
    if (distance < kMonth)
        return whole(kWeek, Unit::Week);
    if (distance < kYear)
        return whole(kMonth, Unit::Month);
    return whole(kYear, Unit::Year);
}

QString format(int64_t thenMs, int64_t nowMs, const QLocale &locale)
{
    const Span s = span(thenMs, nowMs);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale icuLocale = icu::Locale::forLanguageTag(locale.bcp47Name().toStdString(), status);
    if (U_FAILURE(status))
        return QString();
    // A failure here needs no check of its own: ICU calls do nothing when handed a failed status,
    // so the check after formatNumeric() covers both.
    icu::RelativeDateTimeFormatter formatter(icuLocale, status);
    icu::UnicodeString text;
    // Zero counts as "now" in the past direction ("0 seconds ago").
    const double value = s.value == 0 ? -0.0 : s.value;
    // The sign of the value, even of a zero, chooses between the past and the future wording.
    formatter.formatNumeric(value, icuUnit(s.unit), text, status);
    if (U_FAILURE(status))
        return QString();
    // Both sides are UTF-16. The length is passed because the buffer need not end in a null, and
    // QString copies the characters before `text` goes away.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

Age shortAge(double elapsedSeconds)
{
    // Written as a negation so that NaN also ends as "now", along with negative ages.
    if (!(elapsedSeconds >= kMinute))
        return {};
    // Truncation never reaches the next unit: 3599 seconds give 59 minutes, 3600 give 1 hour.
    if (elapsedSeconds < kHour)
        return {Age::Unit::Minutes, int64_t(std::trunc(elapsedSeconds / kMinute))};
    if (elapsedSeconds < kDay)
        return {Age::Unit::Hours, int64_t(std::trunc(elapsedSeconds / kHour))};
    // A count past what 64 bits hold (no real time is that old) stays the largest.
    const double days = std::trunc(elapsedSeconds / kDay);
    // Converting a double beyond the 64-bit range would be undefined behaviour, hence the test
    // before the cast.
    return {Age::Unit::Days, days < 9.0e18 ? int64_t(days) : std::numeric_limits<int64_t>::max()};
}

QString shortText(double thenMs, double nowMs)
{
    const Age age = shortAge((nowMs - thenMs) / 1000.0);
    const QVariantList count{QString::number(age.count)};
    switch (age.unit) {
    case Age::Unit::Now: return LanguageManager::text(QStringLiteral("relative_time.short.now"));
    case Age::Unit::Minutes: return LanguageManager::text(QStringLiteral("relative_time.short.minutes"), count);
    case Age::Unit::Hours: return LanguageManager::text(QStringLiteral("relative_time.short.hours"), count);
    case Age::Unit::Days: return LanguageManager::text(QStringLiteral("relative_time.short.days"), count);
    }
    return {};
}

} // namespace RelativeTimeText
