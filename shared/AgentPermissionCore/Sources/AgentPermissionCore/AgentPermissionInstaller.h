#pragma once

#include <QString>

#include <optional>

// Switches the coding agents' permission mode in their own configuration
// files: Claude Code's ".claude/settings.json" ("permissions" → "defaultMode"
// "bypassPermissions" or "default", and "skipDangerousModePermissionPrompt")
// and Codex's ".codex/config.toml" (the root table's `approval_policy =
// "never"` and `sandbox_mode = "danger-full-access"`). Files are looked for
// under `base`, else the user's home directory; every edit goes through a
// TrackedMutation with the same base, after a backup beside the file
// ("settings.json.vorlix-backup", "config.toml.vorlix-backup").
//
// A backup is made once, from the file as it was before the first edit, and
// kept after that; a file whose backup cannot be made is not edited
// (AgentSettingsError). A file that is there but cannot be taken apart safely is
// never rewritten (AgentSettingsError): settings that are not a readable JSON
// object, a configuration that is not TOML, or one whose root table the two
// lines cannot be placed in. The root table is found with a TOML parser, so a
// multi-line value holding a line like "[profile]" stays the user's; the
// edit itself changes only the root table's lines of the two keys and keeps
// comments and layout. Other tables keep their own settings. Both files are
// written back in their own form: the settings' members in the user's order
// and indentation, and each file's line ends and byte-order mark.
//
// Each write also records the whole file's hash ("claude-settings-file",
// "codex-config-file"), so that the way back (off, and the uninstall) can
// tell a file still exactly as the app left it: that file gets its backup's
// bytes back, comments and all, and the backup goes; a file the user changed
// since keeps the changes and gets only the recorded values back.
namespace AgentPermissionInstaller {

// Claude Code on, then Codex; an error of the first step leaves Codex alone.
void ensureEnabled(const std::optional<QString> &base = std::nullopt);
// Off: both files get back what the recorded edits changed, as the record
// says (TrackedMutation::putBack), and the records go. Settings that still
// say "bypassPermissions" after that (the user's own, from before) get
// "default", recorded like any edit.
void disable(const std::optional<QString> &base = std::nullopt);
// Whether the manifest still records the mode switched on in Claude Code's
// settings (an uninstall or the switch's off takes the record away).
bool isRecorded(const std::optional<QString> &base = std::nullopt);
// Whether Claude Code's settings say "bypassPermissions"; writes nothing.
bool isEnabled(const std::optional<QString> &base = std::nullopt);

} // namespace AgentPermissionInstaller
