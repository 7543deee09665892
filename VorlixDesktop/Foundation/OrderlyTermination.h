#pragma once

#include <chrono>

// A logout, `systemctl --user stop`, a package upgrade, Ctrl+C or a closed
// terminal end the app by the same way out as its Quit: SIGTERM, SIGINT and
// SIGHUP ask the event loop to quit, so whatever the app does when it quits
// is done (the preferences still waiting for the disk are written); then the
// process ends by that signal, as it did at once before. A main thread that
// does not get there within `bound`, or a second signal, ends it at once.
// The diagnostic log's signal line is written first, as ever.
namespace OrderlyTermination {

inline constexpr std::chrono::milliseconds bound{5000};

// Arms it; later calls do nothing. Call it after ExitReasonRecorder::install()
// (whose signal line comes first), before or after the application object.
void arm();

// Where the event loop has returned: ends the process by the signal that
// asked it to quit, if one did; else gives `exitCode` back.
int finish(int exitCode);

} // namespace OrderlyTermination
