#pragma once

// What a test or a benchmark starts ends with it, however it ends. tmux
// servers, session buses and the accessibility launcher leave their starter
// (they fork and start sessions of their own) and would outlive a test that
// crashed, timed out or was killed: a reaper process becomes their parent
// (a child subreaper) and, once the program has ended, ends everything left
// below it. The reaper ends the program too when its own parent goes (CTest
// or ./test killed, even by SIGKILL), and passes on the signals that end a
// run (SIGTERM, SIGINT, SIGHUP, SIGQUIT). The program's exit status, or the
// signal it died of, becomes the reaper's.
namespace ProcessTreeReaper {

// How long what is left below the reaper gets to end on SIGTERM before SIGKILL.
inline constexpr int endGraceMs = 1000;
// How long a program passed a signal gets before SIGKILL.
inline constexpr int signalGraceMs = 5000;

// Puts this process under a reaper: returns in a child that runs on as the
// program (call it first thing, before any thread exists); the reaper
// itself never returns. Later calls do nothing.
void guardThisProcess();

// Runs `command` (argv style, null-terminated) under this process as its
// reaper; never returns.
[[noreturn]] void run(char **command);

} // namespace ProcessTreeReaper
