#pragma once

#include <QStringList>

// `vorlix update`: installs the newest stable release of the relay's
// catalogue (VORLIX_UPDATE_CATALOG_URL, which the app sets to the address it
// checked; else VORLIX_UPDATE_URL_OVERRIDE; else the production catalogue)
// when it is newer than the build the app runs (VORLIX_APP_BUILD; else the
// build record of the installed app). A release is three files of the
// catalogue's entry, found by name: the app (*.AppImage), the daemon
// ("vorlix") and its tool library ("libvorlix-tool.so"), each downloaded
// beside the folder of the catalogue with a size cap, kept only when its
// SHA-256 is the entry's "sha256" and its release signature ("<file>.sig"
// beside it, the app's built-in key) verifies, the app only when its build
// record names the entry's build. All three are downloaded and checked
// beside their targets ($HOME/Applications/VorlixDesktop.AppImage,
// <home>/bin/vorlix, <home>/bin/libvorlix-tool.so) first, then put in place
// with their signatures: all, or on a failure none. Progress lines
// "… (NN%)", then the restart marker <home>/update-needs-restart holds the
// build. With nothing newer it says "Already on build …" and exits 0.
// Test hooks in <home>/update-staging/release.json ({"mode": …}):
// "no-marker" (installs, exits 0 without the marker), "fail" (a write-access
// error a moment after its first line, exit 1), "hang" (waits up to ten
// minutes for a signal).
namespace MaintenanceCommands {

int update(const QStringList &arguments);

} // namespace MaintenanceCommands
