#pragma once

#include "CommandOutcome.h"

#include <nlohmann/json_fwd.hpp>

#include <QString>

class ControlServer;

// Commands for tests, answered only when the daemon runs with
// VORLIX_DAEMON_TEST_HOOKS=1:
//   "terminal-recorded"    what the terminal clients sent (TerminalSessionLog)
//   "terminal-test-frame"  {paneId, data: base64 frame, end?: bool} sends the
//                          frame to every attach of the pane; with "end" the
//                          streams then end (after an exit or error frame)
//   "terminal-test-end"    {paneId, silent?: bool} ends every attach stream
//                          of the pane without a final frame; "silent" drops
//                          the sessions without even ending their streams
namespace TerminalTestHooks {
bool handles(const QString &zav);
CommandOutcome handle(ControlServer &server, const QString &zav, const nlohmann::json &args);
}
