#pragma once

#include <QString>

#include <optional>

// Where the agents' own files (".claude", ".codex") are edited from: the
// user's home directory. In production that is the recorders' default (no
// base); a test host names its throwaway home ($HOME) as the base, which the
// install manifest's guard requires and which keeps tests off the real one.
namespace AgentFilesHome {

std::optional<QString> base();

} // namespace AgentFilesHome
