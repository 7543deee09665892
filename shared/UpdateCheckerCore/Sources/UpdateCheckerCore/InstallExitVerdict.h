#pragma once

// How an installation ends when the daemon's tool exits.
enum class InstallExitVerdict {
    upToDate,        // status 0 and the tool said nothing needed installing
    pendingRestart,  // status 0 and the restart marker is there
    noMarker,        // status 0 without either: the new build is not confirmed
    failed,          // any other status
};
