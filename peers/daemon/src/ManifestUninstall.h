#pragma once

#include <QStringList>

// `vorlix uninstall` over the install manifest the app keeps
// (<home>/install-manifest.json): what the app changed outside the home
// folder, and putting it back, plus the home's local data when asked.
//   uninstall --dry-run --json [--remove-local-data]
//       the plan: every record whose value is still the one the app wrote
//       (its "after.hash", SHA-256 of the value's compact JSON, matches), or
//       is already back as it was, is to be undone; a value changed since,
//       or gone, is retained with its reason. A file with recorded values and
//       a whole-file record ("$file") still exactly as written goes back
//       whole: the bytes of its backup ("<file>.vorlix-backup", recorded and
//       as made) or away when the app made it; a file changed since keeps the
//       user's changes and only its values go back, a TOML key with its own
//       earlier lines (comments too) from the backup. A backup goes only
//       when its bytes go back into its file; else it is retained. Folders
//       the app made ("$dir") go last, innermost first, once empty. The
//       daemon's recorded systemd unit is disabled and stopped before it
//       goes (the daemon carries on under the tool's supervisor while it
//       ran). With the flag, the local data present in the home (pairing
//       tokens, images sent to agents, diagnostics, logs) is to be removed
//       too. What the uninstall never removes is listed as retained while
//       it is there: the app (~/Applications/VorlixDesktop.AppImage), this
//       tool (<home>/bin), and a unit of the daemon no record covers, with
//       the commands that remove it. The plan is kept as
//       <home>/uninstall/plans/<planId>.json (0600).
//   uninstall --execute --confirm <planId> --json [--remove-local-data]
//       carries out exactly that plan: a recorded value goes back to its
//       "before" (or away when there was none), a file the app created is
//       removed, and the record leaves the manifest. Edits are written
//       through links to the linked file, which keeps its mode and owner,
//       and keep the file's form (members' order, indentation, line ends,
//       byte-order mark); an object left empty once a value the app put in
//       is taken out goes as well. A TOML file's root table is found with a
//       TOML parser. Each finished item is written to
//       <home>/uninstall/journal-<planId>.json (0600), so running the same
//       plan again resumes. "fullyClean" only when nothing is left: no
//       retained item, no record, no folder kept for other files and none of
//       the above; the closing text names what remains and where.
// Exit status: 0 done; 1 unreadable manifest or a write that failed; 2 an
// unknown plan or another local-data choice; 3 an item changed after the
// preview; 4 stopped by the test hook <home>/uninstall/stop-after (holding N:
// stop after N items; the file is removed); 64 usage.
namespace ManifestUninstall {

int run(const QStringList &arguments);

} // namespace ManifestUninstall
