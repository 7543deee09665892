#pragma once

#include <QString>

// Keeps a log file from growing without end: one older generation beside it.
namespace LogRotation {

// "canvas-invariant.log" -> "canvas-invariant.1.log".
QString olderGenerationPath(const QString &logPath);
// When the file is larger than limit bytes, replaces the older generation with
// it. True when it was moved aside. Failures are ignored.
bool moveAsideIfLarger(const QString &logPath, qint64 limit);

} // namespace LogRotation
