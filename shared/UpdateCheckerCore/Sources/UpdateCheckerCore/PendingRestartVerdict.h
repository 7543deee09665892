#pragma once

// Whether the running build has reached the build a restart marker names.
enum class PendingRestartVerdict {
    verifiedOnTarget,  // equal or newer: the update has been applied
    stillPending,      // older: the restart has not happened yet
    unknownTarget,     // the marker names no readable build
};
