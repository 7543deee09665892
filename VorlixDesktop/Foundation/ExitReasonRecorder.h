#pragma once

// Records why the app ended in the diagnostic log: a termination signal and
// who sent it, the app's orderly quit, or a plain exit().
namespace ExitReasonRecorder {

// Arms the signal handlers, the quit observer and the exit hook. Later calls
// do nothing; nothing is armed when isDisabledByEnv() holds.
void install();

// VORLIX_EXIT_REASON_RECORDER is exactly "0".
bool isDisabledByEnv();

} // namespace ExitReasonRecorder
