#pragma once

#include <QString>

#include <optional>

// Whether tmux can be used and which agent tool, if any, is installed.
struct MacReadiness {
    bool tmuxInstalled = false;
    std::optional<QString> agentCliFound;
    bool operator==(const MacReadiness &) const = default;
};
