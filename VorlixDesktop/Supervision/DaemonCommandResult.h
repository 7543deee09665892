#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The full result of one run of the daemon's tool.
struct DaemonCommandResult {
    std::optional<QString> launchError;  // why it did not run; none when it ran
    int32_t exitCode = -1;
    QString standardOutput;  // "stdout": decoded as UTF-8, "" when invalid or not run
    QString standardError;   // "stderr"
};
