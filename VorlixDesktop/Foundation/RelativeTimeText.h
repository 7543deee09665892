#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>

// A moment said relative to now, in two forms: the long one ("5 minutes ago",
// "in 2 hours"), as the desktop's locale words it (ICU's relative date-time
// formatter): numeric, full unit names, in the largest unit that is at least
// one whole step; and the short age of a row ("now", "5m", "3h", "12d"), in
// the app's language.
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

// A short age: "now" under a minute (and for a time ahead), else whole
// minutes, hours or days, truncated toward zero.
struct Age {
    enum class Unit { Now, Minutes, Hours, Days };
    Unit unit = Unit::Now;
    int64_t count = 0;
    bool operator==(const Age &) const = default;
};

Age shortAge(double elapsedSeconds);
// The short age of `thenMs` at `nowMs` in the app's language now.
QString shortText(double thenMs, double nowMs);

} // namespace RelativeTimeText
