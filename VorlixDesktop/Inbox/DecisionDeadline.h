#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <optional>

// Reads the deadline an agent wrote on a decision card: a date (due at the
// first instant of the next day, so the whole named day stays open), an
// ISO 8601 time with an offset, a wall-clock time in the given zone, or one of
// a few older written forms. Anything else is no deadline; a text that is
// there but cannot be read is logged once per reading. Pure; any thread.
namespace DecisionDeadline {

// None for an absent or blank text and for a text in no known form.
std::optional<QDateTime> parse(const std::optional<QString> &text, const QTimeZone &zone);
// The same in the system's time zone.
std::optional<QDateTime> parse(const std::optional<QString> &text);

// True only for a text that is there, not blank, and cannot be read.
bool isUnparseable(const std::optional<QString> &text);

// The reading steps, on the trimmed text.
std::optional<QDateTime> parseZoned(const QString &text);
std::optional<QDateTime> parseLocal(const QString &text, const QTimeZone &zone);
std::optional<QDateTime> parseLegacy(const QString &text, const QTimeZone &zone);

} // namespace DecisionDeadline
