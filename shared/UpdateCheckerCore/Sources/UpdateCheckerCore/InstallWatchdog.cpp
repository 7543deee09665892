/*
 * Decides what an installation shows from the marker, the elapsed time, the exit status and the
 * output. The functions keep no state, so the caller supplies fresh facts each time.
 */
#include "InstallWatchdog.h"

namespace InstallWatchdog {

InstallWatchdogVerdict whileRunning(bool markerExists, double elapsedSeconds, double timeout, double hangLimit)
{
    if (markerExists)
        return InstallWatchdogVerdict::pendingRestart;
    // Tested before the shorter timeout, which would otherwise hide it: with the defaults 300
    // seconds gives stillInstalling and 1800 gives hung.
    if (elapsedSeconds >= hangLimit)
        return InstallWatchdogVerdict::hung;
    if (elapsedSeconds >= timeout)
        return InstallWatchdogVerdict::stillInstalling;
    return InstallWatchdogVerdict::keepWaiting;
}

bool saysUpToDate(const QString &output)
{
    return output.contains(QLatin1String("up to date")) || output.contains(QLatin1String("Already on"));
}

InstallExitVerdict onExit(int exitStatus, const QString &output, bool markerExists)
{
    // A non-zero status wins over both the output and an existing marker.
    if (exitStatus != 0)
        return InstallExitVerdict::failed;
    if (saysUpToDate(output))
        return InstallExitVerdict::upToDate;
    return markerExists ? InstallExitVerdict::pendingRestart : InstallExitVerdict::noMarker;
}

} // namespace InstallWatchdog
