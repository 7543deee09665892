#pragma once

#include <QStringList>

// `vorlix update`, over the tool's home folder: installs the build a test
// stages in <home>/update-staging/release.json ({"build": N, "app": path, "daemon": path, "mode": "install"}).
// Only a build above the one the app runs (VORLIX_APP_BUILD) is installed,
// and only files that are not empty and whose release signature
// ("<file>.sig", the app's built-in key) verifies. Both are copied beside
// their targets ($HOME/Applications/VorlixDesktop.AppImage and
// <home>/bin/vorlix) and checked there first, then put in place with their
// signatures: both, or on a failure neither. Progress lines "… (NN%)", then
// the restart marker <home>/update-needs-restart holds N. Other modes:
// "no-marker" (installs, exits 0 without the marker), "fail" (a write-access
// error a moment after its first line, exit 1), "hang" (waits up to ten
// minutes for a signal). Without a staged release it says so and exits 1:
// it cannot tell whether a newer build exists.
namespace MaintenanceCommands {

int update(const QStringList &arguments);

} // namespace MaintenanceCommands
