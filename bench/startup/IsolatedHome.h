#pragma once

#include "WatchedProcess.h"

#include <filesystem>
#include <memory>
#include <string>

// A temporary home for a benchmark's processes: the caller's environment with
// the home, XDG folders and the app's state in a temporary folder (the
// benchmark never touches the user's own), the reference daemon installed as
// ./run installs it, and its tmux server ended when this goes.
class IsolatedHome {
public:
    explicit IsolatedHome(const std::string &name);
    ~IsolatedHome();
    IsolatedHome(const IsolatedHome &) = delete;
    IsolatedHome &operator=(const IsolatedHome &) = delete;

    bool valid() const { return !m_root.empty(); }
    WatchedProcess::Environment &environment() { return m_environment; }
    std::string vorlixHome() const { return m_environment.at("VORLIX_HOME"); }
    std::string path(const std::string &relative) const { return (m_root / relative).string(); }

    // Installs `tool` as the home's `vorlix` and starts its daemon (requests
    // logged when `logRequests`); none when it did not come up in 10 s.
    std::unique_ptr<WatchedProcess> startDaemon(const std::string &tool, bool logRequests = false);
    // tmux on the daemon's private server, bounded; true when it exited 0.
    bool tmux(const std::vector<std::string> &arguments);

private:
    std::filesystem::path m_root;
    WatchedProcess::Environment m_environment;
};
