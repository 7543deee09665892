#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// "diagnostics-hang.log" in the home folder: one report per captured hang and
// a line when the main thread answers again. Kept under about 5 MiB by moving
// it aside to "diagnostics-hang.log.1" (one older generation).
namespace HangLog {

inline constexpr qint64 rotateAbove = 5 * 1024 * 1024;

QString path();  // re-resolved on every call

// Appends `text`, first moving a log larger than rotateAbove aside. Failures
// are ignored.
void append(const QString &logPath, const QString &text);

// "===== MAIN-THREAD HANG DETECTED at <time> (unresponsive ≥<ms>ms, pid <pid>, version <build>) =====\n"
QString heading(const QDateTime &detectedAt, qint64 unresponsiveMs, qint64 pid, const QString &build);
// heading + the sample (or the "unavailable" line) + the closing line.
QString report(const QString &heading, const std::optional<QString> &sample);
// "===== MAIN-THREAD HANG RECOVERED after <s.s>s at <time> =====\n"
QString recoveryLine(double seconds, const QDateTime &at);

} // namespace HangLog
