#pragma once

#include "DaemonCommandResult.h"
#include "DaemonQuitWork.h"
#include "ProvisionWorkOutcome.h"

#include <DaemonProvisionCore/DaemonProvision.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class RelayError;

// The daemon supervisor's work on the daemon: tool runs, the files the daemon
// writes, the provisioning pass and its log, agent detection and the
// actively-serving and quit rules. Blocking functions run off the GUI thread.
class StatusPoller {
public:
    using DaemonCommandResult = ::DaemonCommandResult;
    using ProvisionWorkOutcome = ::ProvisionWorkOutcome;

    // --- daemon tool runs and process utilities --------------------------------
    static QString daemonBin();
    static std::optional<QString> runDaemonStatusProcess(const QString &daemonBin);
    static void run(const QStringList &arguments);
    static void schedule(double afterSeconds, std::function<void()> action);
    struct ShortRun {
        int32_t status = -1;
        QString output;
    };
    static std::optional<ShortRun> runDaemonCommand(const QString &daemonBin, const QStringList &arguments);
    static DaemonCommandResult runDaemonCommandFull(const QString &daemonBin, const QStringList &arguments);
    static std::optional<double> pidAgeSeconds(int64_t pid);
    static void stripQuarantineFile(const QString &path);
    static std::optional<QString> findTmuxBinary(const std::optional<QString> &resourceDir);
    static QString logPath();
    static std::optional<QByteArray> tailLog(const QString &path, uint64_t maxBytes);
    static std::optional<QString> localDaemonToken();

    // --- provisioning --------------------------------------------------------
    // What the pass does to the system; the defaults are the real effects.
    struct ProvisionEffects {
        std::function<bool(const QString &executable)> isTrusted;
        std::function<bool(const QString &vorlixHome)> daemonIsRunning;
        std::function<QString()> unitPath;
        QString realHome;
        static ProvisionEffects system();
    };
    static ProvisionWorkOutcome performProvisionWork(const QString &vorlixHome, const std::optional<QString> &embedded,
                                                     const std::optional<QString> &embeddedTmux,
                                                     const std::optional<QString> &embeddedResourceDir);
    static ProvisionWorkOutcome performProvisionWork(const QString &vorlixHome, const std::optional<QString> &embedded,
                                                     const std::optional<QString> &embeddedTmux,
                                                     const std::optional<QString> &embeddedResourceDir,
                                                     const ProvisionEffects &effects);
    static void schedulePostProvisionTasks(const std::optional<QString> &shippedSkillsDir);
    static constexpr const char *postProvisionTasksDoneKey = "com.quindarvel.vorlix-status.postProvisionTasksDone";

    // --- provisioning log ------------------------------------------------------
    static QString provisionLogPath();
    static void persistDaemonProvisionDiagnostic(const QString &record);
    static void persistDaemonProvisionFailure(DaemonProvision::Failure failure,
                                              const std::optional<QString> &disposition);
    static void recordBuildSmokeProvisioningSkip();
    static QString registrationFailureMessage(const RelayError &error);
    static QString registrationFailureMessage(const RelayError &error,
                                              const std::function<QString(const QString &)> &localize);

    // --- agents ------------------------------------------------------------------
    static bool detectAgentBinary(const QString &home);
    static bool detectAgentRunning(const QString &tmuxBin, const QString &home);
    static std::optional<QString> parseCustomAgentBinaryPath(const QByteArray &jsonData);
    // None when the existing file cannot be read as an agent list (it is never overwritten).
    static std::optional<QByteArray> mergingCustomAgentBinaryPath(const QString &path,
                                                                  const std::optional<QByteArray> &existing);
    // Reads, merges and atomically rewrites the agent list; false with `error` on failure.
    static bool saveCustomAgentBinaryPath(const QString &path, QString *error = nullptr);
    static QString agentListPath();
    static bool shouldPublishAgentRoot(const std::optional<QString> &path, const std::optional<QString> &lastPublished,
                                       bool isAuthenticated);

    // --- actively serving and quitting ---------------------------------------------
    static bool computeActiveServing(const QString &logPath);
    static DaemonQuitWork quitWork(const std::optional<QString> &panesJSON, bool hasAgentRunning,
                                   bool isActivelyServing);
};
