#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The relay's task timestamps, read only for display: an internet date-time
// ("2025-03-05T15:07:09Z", optionally with a fraction of a second and a
// "+hh:mm" offset instead of "Z"). A bare date, a time without its zone, or
// anything else reads as nothing.
namespace TaskTimestamp {

std::optional<QDateTime> parse(const QString &text);

// The age of a timeline line at `now`: "now" under a minute (also for times
// ahead), else whole minutes "12m", hours "3h" or days "2d".
std::optional<QString> relative(const QString &text, const QDateTime &now = QDateTime::currentDateTimeUtc());

// The Created and Updated lines' date, in English whatever the app language
// ("Mar 5, 2025 · 3:07 PM"), in the system's time zone.
std::optional<QString> displayTime(const QString &text);

} // namespace TaskTimestamp
