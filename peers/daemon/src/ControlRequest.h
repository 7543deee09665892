#pragma once

#include "CommandOutcome.h"

#include <nlohmann/json.hpp>

#include <QString>

// One request to the running daemon from the tool: connects to the control
// socket, sends one line (with the token from CONTROL_TOKEN when it is set)
// and waits, within a time limit, for the reply that carries its id.
namespace ControlRequest {

CommandOutcome send(const QString &socketPath, const QString &zav, const nlohmann::json &args = nlohmann::json::object(),
                    int timeoutMs = 10000);

} // namespace ControlRequest
