#pragma once

#include <optional>
#include <string>
#include <vector>

// What the `vorlix` tool answers without Qt: the home folder and the daemon's
// pid lock, `daemon status`, `--version` and the tool log line of every run.
// The app polls `daemon status` several times a minute, so these stay plain
// C++ and POSIX: the front executable links nothing else, and the daemon's
// own code reads the same home and lock through here.
namespace QuickStatus {

// $VORLIX_HOME, else $MOSSY_LANTERN_HOME, else $HOME/.vorlix.
std::string home();
// Why the home folder cannot be used (empty, or not an absolute path); empty when it can.
std::string homeProblem();
// The pid of the daemon that holds the lock at `path`, or none when no daemon does.
std::optional<long long> lockHolder(const std::string &path);
// The pairing's daemon token in <home>/daemon/.env, none when the daemon is not paired.
std::optional<std::string> storedDaemonToken();

std::string statusText();
std::string versionText();

// Appends "<time> pid <pid> <command words>" to <home>/daemon/tool.log (0600),
// so a supervisor's use of the tool can be seen from outside. Only the
// command words are written: options and their values never are.
void logCommand(const std::vector<std::string> &arguments);

} // namespace QuickStatus
