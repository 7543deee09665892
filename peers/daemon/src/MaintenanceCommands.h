#pragma once

#include <QStringList>

// `vorlix update` and `vorlix uninstall`, over the tool's home folder.
//
// update: installs the build a test stages in <home>/update-staging/release.json
// ({"build": N, "app": path, "daemon": path, "mode": "install"}): the app file
// replaces $HOME/Applications/VorlixDesktop.AppImage and the daemon file
// replaces <home>/bin/vorlix (each copied beside its target, then renamed),
// with progress lines "… (NN%)", then the restart marker
// <home>/update-needs-restart holds N. Other modes: "no-marker" (installs,
// exits 0 without the marker), "fail" (a write-access error a moment after its first line, exit 1), "hang"
// (waits up to ten minutes for a signal). Without a staged release it prints
// "Already on the newest build." and exits 0.
//
// uninstall: the items <home>/install-manifest.json lists
// ({"items":[{"key","title","target","path","sha256","localData"?}]}).
// "--dry-run --json [--remove-local-data]" prints a plan: an item whose file
// still has its recorded contents is in "willRemove" (local data only with
// the flag), one that was changed or is local data without the flag is
// "retained" with its reason; a missing file is not listed. The plan is kept
// as <home>/uninstall/plans/<planId>.json. "--execute --confirm <planId>
// --json [--remove-local-data]" removes exactly that plan's "willRemove"
// items, each recorded in <home>/uninstall/journal-<planId>.json as it goes,
// so running it again resumes; it stops (status 3) when an item changed
// after the preview. A test makes a run stop after N removals by writing N
// to <home>/uninstall/stop-after (status 4; the file is removed).
namespace MaintenanceCommands {

int update(const QStringList &arguments);
int uninstall(const QStringList &arguments);

} // namespace MaintenanceCommands
