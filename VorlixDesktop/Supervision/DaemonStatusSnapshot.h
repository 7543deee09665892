#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The daemon's state as printed by `vorlix daemon status`: one "key : value" per line.
struct DaemonStatusSnapshot {
    bool isRunning = false;
    std::optional<int64_t> pid;
    bool isPaired = false;
    QString version;
    std::optional<bool> daemonAutomationGranted;
    std::optional<bool> daemonAccessibilityGranted;
    std::optional<bool> daemonFullDiskAccessGranted;
    std::optional<bool> daemonIosConnected;

    static DaemonStatusSnapshot parse(const QString &text);
    bool operator==(const DaemonStatusSnapshot &) const = default;
};
