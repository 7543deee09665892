#pragma once

// Records why the app ended in the diagnostic log: a termination signal and
// who sent it, the app's orderly quit, or a plain exit().
namespace ExitReasonRecorder {

// Arms the signal handlers, the quit observer and the exit hook. Later calls
// do nothing; nothing is armed when isDisabledByEnv() holds.
void install();

// VORLIX_EXIT_REASON_RECORDER is exactly "0".
bool isDisabledByEnv();

// Whether install() armed the signal handlers.
bool isInstalled();

// What SIGTERM, SIGINT and SIGHUP do once their line is written: raised
// again, which ends the process, unless a hand-off is set; it then runs in
// the signal handler instead (async-signal-safe calls only). The action is
// reset on entry either way, so a second signal ends the process at once.
// SIGQUIT is always raised again.
using SignalHandOff = void (*)(int signo);
void setSignalHandOff(SignalHandOff handOff);

} // namespace ExitReasonRecorder
