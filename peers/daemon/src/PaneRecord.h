#pragma once

#include "TmuxPane.h"

#include <nlohmann/json_fwd.hpp>

// The pane record the daemon publishes for one tmux pane ("list-panes",
// "watch" snapshots and `vorlix panes --json`).
namespace PaneRecord {

// The agent kind read from the command that runs in the pane.
QString agentKind(const QString &command);

// The pane's agent kind: the one the daemon declared on it, else the one its command tells.
QString kindOf(const TmuxPane &pane);

// The title the program in the pane set: empty while the pane keeps tmux's
// default title, the host name.
QString programTitle(const QString &paneTitle);

// The daemon's own label of a pane: its program, and the folder it runs in.
QString label(const TmuxPane &pane);

// `registeredAt`: when this daemon first saw the pane, in seconds since the
// epoch; `load`: its activity ("light" or "idle"); `crewProject` and `task`:
// the project of the pane's agent team and the task routed to the pane
// (empty when it has none).
nlohmann::json toJson(const TmuxPane &pane, double registeredAt, const QString &load,
                      const QString &crewProject = {}, const QString &task = {});

} // namespace PaneRecord
