#pragma once

#include <QString>

#include <optional>

// Where the agents' own files (".claude", ".codex") are edited from, and so
// (TrackedMutation's base) whose install manifest records the edits: an
// edit is always recorded in the manifest of the home whose files it
// changed. In production that is the recorders' default (no base: the
// user's home directory, recorded in the Vorlix home). An isolated instance
// edits only its own account home (the home it was started with when that
// is not the account's real one, else the sandbox under its state folder),
// with the manifest in that home's ".vorlix". A test host names its
// throwaway home ($HOME), which the manifest's guard requires.
namespace AgentFilesHome {

std::optional<QString> base();

} // namespace AgentFilesHome
