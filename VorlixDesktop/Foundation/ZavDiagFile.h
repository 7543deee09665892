#pragma once

#include <QString>

// The general diagnostic log, <home>/logs/zav-diag.log. Lines are written in
// submission order on a queue of their own; a message is also echoed to
// standard error, unless it is one of a line per event (a key press), which
// would flood the terminal the app runs in. Never pass tokens, passwords or
// request bodies.
namespace ZavDiagFile {

// Fixed at first use.
QString path();
// True when <home>/zav-diag.enabled existed at first use.
bool verbose();

enum class Echo { StandardError, FileOnly };

// Returns at once; the line reaches the file later.
void log(const QString &message, Echo echo = Echo::StandardError);
// Returns once the line is written (or the write failed). For exit paths.
void logNow(const QString &message);

// Above this size the log is moved aside to zav-diag.1.log before the next
// line is written, replacing the older generation there.
inline constexpr qint64 rotationLimit = 10 * 1024 * 1024;

// Moves an oversized log aside now, in order with the queued lines, so a
// descriptor opened afterwards starts in the current file.
void moveAsideIfOversizedNow();

} // namespace ZavDiagFile
