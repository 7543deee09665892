#pragma once

// What a running installation shows when the watchdog looks at it.
enum class InstallWatchdogVerdict {
    keepWaiting,      // still within the usual time
    pendingRestart,   // the tool wrote the restart marker
    stillInstalling,  // past the usual time without the marker: still installing
    hung,             // past the hard limit: the tool is stopped
};
