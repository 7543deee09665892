#pragma once

#include <QString>

namespace DaemonProvision {

// The end of a clean restart: restarted, or failed with an English message.
struct CleanRestartResult {
    bool restarted = false;
    QString message;

    static CleanRestartResult success() { return {true, {}}; }
    static CleanRestartResult failed(const QString &message) { return {false, message}; }
    bool operator==(const CleanRestartResult &) const = default;
};

} // namespace DaemonProvision
