#pragma once

#include <QString>

// The end of the app's start-up, as the user sees it: the main window's first
// frame, or the tray shown when no window opens. Noted once: a "STARTUP" line
// in the diagnostic log (and on standard error), the hang watchdog counts
// silences from here on, and a few seconds later the heap gives back what
// start-up freed. Any thread.
namespace StartupEnd {

inline constexpr int releaseDelayMs = 5000;

void reached(const QString &what);

} // namespace StartupEnd
