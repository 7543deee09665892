#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>

// A moment said relative to now ("5 minutes ago", "in 2 hours"), as the
// desktop's locale words it (ICU's relative date-time formatter): numeric,
// full unit names, in the largest unit that is at least one whole step.
namespace RelativeTimeText {

enum class Unit { Second, Minute, Hour, Day, Week, Month, Year };

struct Span {
    double value = 0;  // negative: in the past; whole units, toward zero
    Unit unit = Unit::Second;
    bool operator==(const Span &) const = default;
};

// The unit and count for the distance from `nowMs` to `thenMs`.
Span span(int64_t thenMs, int64_t nowMs);

QString format(int64_t thenMs, int64_t nowMs, const QLocale &locale = QLocale::system());

} // namespace RelativeTimeText
