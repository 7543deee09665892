#pragma once

#include "ProvisionWorkOutcome.h"

#include <QString>

#include <chrono>

#include <functional>
#include <optional>

#include <Platform/ProcessRunner.h>

#include <QStringList>

class DaemonTool;

// One provisioning pass over the home folder: installs, keeps or replaces the
// daemon binary with the one the app ships, restarts a running daemon through
// the restart transaction and rolls a rejected replacement back. Blocking; runs
// off the GUI thread and never throws.
class ProvisioningPass {
public:
    // What the pass does to the system; the defaults are the real effects.
    struct Effects {
        std::function<bool(const QString &executable)> isTrusted;
        std::function<bool(const QString &vorlixHome)> daemonIsRunning;
        std::function<QString()> unitPath;
        QString realHome;
        // Runs the restart transaction.
        ProcessRunner *runner = nullptr;
        // The restart transaction starts the new daemon and, when it does not
        // come up, the previous one: long enough for both, never unbounded.
        std::chrono::milliseconds transactionTimeLimit{180000};
        // The real effects, with `runner` (the system's when none is given);
        // a daemon is trusted as the system installed `shipped`, as a copy of
        // its bytes, or by its release signature.
        static Effects system(ProcessRunner *runner = nullptr, const std::optional<QString> &shipped = std::nullopt);
    };

    static constexpr const char *postProvisionTasksDoneKey = "com.quindarvel.vorlix-status.postProvisionTasksDone";

    static ProvisionWorkOutcome run(const QString &vorlixHome, const std::optional<QString> &embedded,
                                    const std::optional<QString> &embeddedTmux,
                                    const std::optional<QString> &embeddedResourceDir);
    static ProvisionWorkOutcome run(const QString &vorlixHome, const std::optional<QString> &embedded,
                                    const std::optional<QString> &embeddedTmux,
                                    const std::optional<QString> &embeddedResourceDir, const Effects &effects);
    // After a fresh install, once per user: the automatic attach, on the
    // tool's worker threads. Nothing goes into another program's folder
    // here: the skills wait for the user's yes (DaemonProvisioning::requestSkills).
    static void schedulePostProvisionTasks(DaemonTool &tool);
    // A run of the daemon's tool as the provisioning's tasks make it: the
    // tool in the home folder, a plain environment, their time limit.
    static ProcessRequest toolRequest(DaemonTool &tool, const QStringList &arguments);

private:
    static ProcessRequest autoAttachRequest(DaemonTool &tool);
};
