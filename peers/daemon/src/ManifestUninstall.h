#pragma once

#include <QStringList>

// `vorlix uninstall` over the install manifest the app keeps
// (<home>/install-manifest.json): what the app changed outside the home
// folder, and putting it back.
//   uninstall --dry-run --json [--remove-local-data]
//       the plan: every record whose value is still the one the app wrote
//       (its "after.hash", SHA-256 of the value's compact JSON, matches) is
//       to be undone; a value changed since, or gone, is kept.
//   uninstall --execute --confirm <planId> --json [--remove-local-data]
//       undoes exactly that plan (refused when the manifest changed since):
//       a recorded value goes back to its "before" (or away when there was
//       none), a file the app created is removed; the records undone leave
//       the manifest.
namespace ManifestUninstall {

int run(const QStringList &arguments);

} // namespace ManifestUninstall
