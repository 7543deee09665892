#pragma once

#include "InstallExitVerdict.h"
#include "InstallWatchdogVerdict.h"

#include <QString>

// The rules that follow an installation by the daemon's tool. Only the
// restart marker the tool writes once the new build is in place makes a
// pending restart: time alone never does. Past the usual time the
// installation shows as still installing while the tool runs; past a
// generous hard limit the tool is taken to hang and is stopped; a tool that
// exits without the marker (and without saying nothing needed installing)
// has failed.
namespace InstallWatchdog {

// The usual time of an installation.
inline constexpr double timeoutSeconds = 300;
// After this long a tool still running is stopped.
inline constexpr double hangLimitSeconds = 1800;
// How often the marker is looked for while the tool runs.
inline constexpr int pollIntervalMs = 3000;

InstallWatchdogVerdict whileRunning(bool markerExists, double elapsedSeconds, double timeout = timeoutSeconds,
                                    double hangLimit = hangLimitSeconds);
// `output`: the tool's standard output, lines joined with line feeds.
InstallExitVerdict onExit(int exitStatus, const QString &output, bool markerExists);
// "up to date" or "Already on" (case-sensitive) in the tool's output.
bool saysUpToDate(const QString &output);

} // namespace InstallWatchdog
