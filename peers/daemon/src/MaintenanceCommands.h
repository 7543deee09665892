#pragma once

#include <QStringList>

// `vorlix update`, over the tool's home folder: installs the build a test
// stages in <home>/update-staging/release.json ({"build": N, "app": path, "daemon": path, "mode": "install"}): the app file
// replaces $HOME/Applications/VorlixDesktop.AppImage and the daemon file
// replaces <home>/bin/vorlix (each copied beside its target, then renamed),
// with progress lines "… (NN%)", then the restart marker
// <home>/update-needs-restart holds N. Other modes: "no-marker" (installs,
// exits 0 without the marker), "fail" (a write-access error a moment after its first line, exit 1), "hang"
// (waits up to ten minutes for a signal). Without a staged release it prints
// "Already on the newest build." and exits 0.
namespace MaintenanceCommands {

int update(const QStringList &arguments);

} // namespace MaintenanceCommands
