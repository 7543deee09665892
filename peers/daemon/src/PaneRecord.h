#pragma once

#include "TmuxPane.h"

#include <nlohmann/json_fwd.hpp>

// The pane record the daemon publishes for one tmux pane ("list-panes",
// "watch" snapshots and `vorlix panes --json`).
namespace PaneRecord {

// The agent kind read from the command that runs in the pane.
QString agentKind(const QString &command);

// `registeredAt`: when this daemon first saw the pane, in seconds since the epoch.
nlohmann::json toJson(const TmuxPane &pane, double registeredAt);

} // namespace PaneRecord
