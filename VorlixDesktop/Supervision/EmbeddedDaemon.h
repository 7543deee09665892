#pragma once

#include <QString>

#include <optional>

// The daemon the app ships: `vorlix` (with its signature `vorlix.sig`) in the
// folder named by the setting "embeddedDaemonPath" or VORLIX_EMBEDDED_DAEMON,
// else beside the app's executable, else in the build tree.
namespace EmbeddedDaemon {

inline constexpr char settingKey[] = "embeddedDaemonPath";
inline constexpr char environmentKey[] = "VORLIX_EMBEDDED_DAEMON";

std::optional<QString> path();
// The folder holding the daemon, its tmux and sidecars.
std::optional<QString> resourceDir();
// Whether the daemon at `daemon` may run: the shipped one as the system
// installed it, a copy of its bytes, or a signed release build.
bool isTrusted(const QString &daemon);

} // namespace EmbeddedDaemon
