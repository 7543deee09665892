#pragma once

#include "CommandOutcome.h"

#include <nlohmann/json_fwd.hpp>

#include <QString>

class DaemonContext;

// The daemon's unary commands. Each runs on a worker thread and may block on
// tmux; none keeps state of its own beyond the shared context.
namespace CommandHandlers {

bool isUnary(const QString &zav);
CommandOutcome handle(DaemonContext &context, const QString &zav, const nlohmann::json &args);

// The pane list as the daemon publishes it; an error text when tmux failed.
std::optional<nlohmann::json> paneList(DaemonContext &context, QString *error);

} // namespace CommandHandlers
