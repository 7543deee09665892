#pragma once

#include <QString>

#include <optional>

namespace DaemonProvision {

// How a new daemon executable takes effect.
struct RestartPlan {
    enum class Kind {
        transaction,     // run the rendered restart script at scriptPath
        installService,  // the daemon is not running: the tool installs and starts the service
        refuse,          // the daemon runs and no transaction is available: leave it running
    };
    Kind kind = Kind::refuse;
    QString scriptPath;

    static RestartPlan transaction(const QString &path) { return {Kind::transaction, path}; }
    static RestartPlan installService() { return {Kind::installService, {}}; }
    static RestartPlan refuse() { return {Kind::refuse, {}}; }
    bool operator==(const RestartPlan &) const = default;
};

RestartPlan restartPlan(bool daemonRunning, const std::optional<QString> &transactionScriptPath);

} // namespace DaemonProvision
