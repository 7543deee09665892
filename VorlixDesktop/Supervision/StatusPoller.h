#pragma once

#include "DaemonCommandResult.h"
#include "DaemonQuitWork.h"
#include "ProvisionWorkOutcome.h"

#include <DaemonProvisionCore/DaemonProvision.h>
#include <DaemonProvisionCore/DaemonReadinessOutcome.h>

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class RelayError;

struct DaemonStatusSnapshot;

// The app-wide supervisor of the local daemon: one instance polls the daemon's
// status every 5 s and publishes it to every surface. Its static functions are
// the blocking work on the daemon (tool runs, the files the daemon writes, the
// provisioning pass and its log, agent detection and the actively-serving and
// quit rules); they run off the GUI thread.
class StatusPoller : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(QVariant pid READ pidValue NOTIFY pidChanged)
    Q_PROPERTY(bool daemonStatusFresh READ daemonStatusFresh NOTIFY daemonStatusFreshChanged)
    Q_PROPERTY(bool isPaired READ isPaired NOTIFY isPairedChanged)
    Q_PROPERTY(QString version READ version NOTIFY versionChanged)
    Q_PROPERTY(bool isActivelyServing READ isActivelyServing NOTIFY isActivelyServingChanged)
    Q_PROPERTY(bool hasTmux READ hasTmux NOTIFY hasTmuxChanged)
    Q_PROPERTY(bool hasAgentBinary READ hasAgentBinary NOTIFY hasAgentBinaryChanged)
    Q_PROPERTY(bool hasAgentRunning READ hasAgentRunning NOTIFY hasAgentRunningChanged)
    Q_PROPERTY(bool preflightChecked READ preflightChecked NOTIFY preflightCheckedChanged)
    Q_PROPERTY(QVariant daemonAutomationGranted READ daemonAutomationGrantedValue NOTIFY daemonAutomationGrantedChanged)
    Q_PROPERTY(QVariant daemonAccessibilityGranted READ daemonAccessibilityGrantedValue
                   NOTIFY daemonAccessibilityGrantedChanged)
    Q_PROPERTY(bool statusAppAccessibilityTrusted READ statusAppAccessibilityTrusted
                   NOTIFY statusAppAccessibilityTrustedChanged)
    Q_PROPERTY(QVariant daemonFullDiskAccessGranted READ daemonFullDiskAccessGrantedValue
                   NOTIFY daemonFullDiskAccessGrantedChanged)
    Q_PROPERTY(QVariant daemonIosConnected READ daemonIosConnectedValue NOTIFY daemonIosConnectedChanged)
    // The recorded provisioning failure by name ("" when none).
    Q_PROPERTY(QString daemonProvisionFailure READ daemonProvisionFailureName NOTIFY daemonProvisionFailureChanged)
    Q_PROPERTY(QString daemonRollbackPinDigest READ daemonRollbackPinDigestText NOTIFY daemonRollbackPinDigestChanged)

public:
    // Automatic: the app's instance (timers and the first poll; none of it in a
    // build-smoke run). Manual: nothing starts by itself; the owner polls.
    enum class Startup { Automatic, Manual };
    explicit StatusPoller(QObject *parent = nullptr) : StatusPoller(Startup::Automatic, parent) {}
    explicit StatusPoller(Startup startup, QObject *parent = nullptr);
    ~StatusPoller() override;

    static constexpr std::chrono::milliseconds pollInterval{5000};
    // A status run that takes longer is killed and counts as no answer.
    static constexpr std::chrono::milliseconds defaultStatusTimeLimit{15000};

    // --- published state ---------------------------------------------------------
    bool isRunning() const { return m_isRunning; }
    std::optional<int64_t> pid() const { return m_pid; }
    QVariant pidValue() const;
    bool daemonStatusFresh() const { return m_daemonStatusFresh; }
    bool isPaired() const { return m_isPaired; }
    QString version() const { return m_version; }
    bool isActivelyServing() const { return m_isActivelyServing; }
    bool hasTmux() const { return m_hasTmux; }
    bool hasAgentBinary() const { return m_hasAgentBinary; }
    bool hasAgentRunning() const { return m_hasAgentRunning; }
    bool preflightChecked() const { return m_preflightChecked; }
    std::optional<bool> daemonAutomationGranted() const { return m_daemonAutomationGranted; }
    std::optional<bool> daemonAccessibilityGranted() const { return m_daemonAccessibilityGranted; }
    std::optional<bool> daemonFullDiskAccessGranted() const { return m_daemonFullDiskAccessGranted; }
    std::optional<bool> daemonIosConnected() const { return m_daemonIosConnected; }
    QVariant daemonAutomationGrantedValue() const;
    QVariant daemonAccessibilityGrantedValue() const;
    QVariant daemonFullDiskAccessGrantedValue() const;
    QVariant daemonIosConnectedValue() const;
    bool statusAppAccessibilityTrusted() const { return m_statusAppAccessibilityTrusted; }

    std::optional<DaemonProvision::Failure> daemonProvisionFailure() const { return m_daemonProvisionFailure; }
    QString daemonProvisionFailureName() const;
    std::optional<QString> daemonRollbackPinDigest() const { return m_daemonRollbackPinDigest; }
    QString daemonRollbackPinDigestText() const { return m_daemonRollbackPinDigest.value_or(QString()); }

    bool expectingStop() const { return m_expectingStop; }
    bool pollInFlight() const { return m_pollInFlight; }
    bool isPollTimerActive() const { return m_timer.isActive(); }
    void setStatusTimeLimit(std::chrono::milliseconds limit) { m_statusTimeLimit = limit; }
    // Receives every error message instead of the alert (tests, headless runs).
    void setErrorAlertOverride(std::function<void(const QString &)> override)
    {
        m_errorAlertOverride = std::move(override);
    }

    // --- the poll cycle ------------------------------------------------------------
    // One status poll; `completion` runs once its result (or the result of the
    // poll already under way) is applied.
    void poll(std::function<void()> completion = {});
    Q_INVOKABLE void pollNow() { poll(); }
    // True when any published value changed.
    bool applyDaemonStatus(const DaemonStatusSnapshot &snapshot);
    bool markDaemonStatusUnavailable();
    Q_INVOKABLE void runPreflightChecks();
    // Stops the daemon without quitting; the poll a second later shows the result.
    Q_INVOKABLE void stopDaemon();

    // --- provisioning -------------------------------------------------------------------
    // One pass at a time process-wide; a caller arriving mid-pass gets that pass's
    // result. True when the daemon binary is usable.
    QCoro::Task<bool> provisionDaemonIfNeeded();
    // Applies the work's result; false for a failure.
    bool applyProvisionOutcome(const ProvisionWorkOutcome &outcome);
    void recordDaemonProvisionFailure(DaemonProvision::Failure failure);

    // --- start and readiness ---------------------------------------------------------
    // Installs and starts the daemon's service; a poll 2 s later shows the result.
    Q_INVOKABLE void startDaemon();
    // True when the control socket answered within the budget for the daemon's age.
    QCoro::Task<bool> waitForDaemonSocketReady();
    QCoro::Task<bool> pingControlSocket();
    QCoro::Task<std::optional<double>> currentPidAgeSeconds();
    void setControlSocketPingOverride(std::function<QCoro::Task<bool>()> override)
    {
        m_controlSocketPingOverride = std::move(override);
    }
    void setPidAgeSecondsOverride(std::function<std::optional<double>()> override)
    {
        m_pidAgeSecondsOverride = std::move(override);
    }

    // Restarts the daemon cleanly through its service; a poll 2 s later shows the result.
    Q_INVOKABLE void cleanRestartDaemon();
    // Drops an operator's rollback pin and provisions again.
    Q_INVOKABLE void resumeAutomaticDaemonUpdates();
    // Lets the daemon attach to running agent panes, once until the next pairing.
    void attemptAutoAttach();
    bool autoAttachAttempted() const { return m_autoAttachAttempted; }
    // Before a pane of this Mac is attached through the local socket: ready,
    // timedOut (running, socket silent) or notRunning. Never throws.
    QCoro::Task<DaemonReadinessOutcome> ensureDaemonReadyForLocalAttach();
    // Reinstalls and restarts the daemon's service once (one at a time); a poll follows.
    void forceReloadDaemon();
    // One convergence decision after a poll: up to three reloads while the daemon stays down.
    void evaluateConvergenceStep();
    int autostartAttempts() const { return m_autostartAttempts; }
    bool reloadInFlight() const { return m_reloadInFlight; }

    // --- quitting ----------------------------------------------------------------------
    void inspectQuitWork(std::function<void(DaemonQuitWork)> completion);
    // True once a poll confirms the daemon is gone; false (after an error
    // alert) when the stop failed or could not be confirmed.
    void stopDaemonForQuit(std::function<void(bool)> completion);
    static QString quitConfirmationMessage(const DaemonQuitWork &work);

signals:
    void isRunningChanged();
    void pidChanged();
    void daemonStatusFreshChanged();
    void isPairedChanged();
    void versionChanged();
    void isActivelyServingChanged();
    void hasTmuxChanged();
    void hasAgentBinaryChanged();
    void hasAgentRunningChanged();
    void preflightCheckedChanged();
    void daemonAutomationGrantedChanged();
    void daemonAccessibilityGrantedChanged();
    void statusAppAccessibilityTrustedChanged();
    void daemonFullDiskAccessGrantedChanged();
    void daemonIosConnectedChanged();
    void daemonProvisionFailureChanged();
    void daemonRollbackPinDigestChanged();
    // A presented provisioning failure whose fresh poll found the daemon down.
    void daemonProvisionFailureAlertRequested(const QString &titleKey, const QString &informativeText);
    // An error for the user: shown by the app's alert unless an override takes it.
    void errorRaised(const QString &message);

public:
    using DaemonCommandResult = ::DaemonCommandResult;
    using ProvisionWorkOutcome = ::ProvisionWorkOutcome;

    // --- daemon tool runs and process utilities --------------------------------
    static QString daemonBin();
    static std::optional<QString> runDaemonStatusProcess(const QString &daemonBin);
    // As above with a time limit: a run that outlives it is killed and gives none.
    static std::optional<QString> runDaemonStatusProcess(const QString &daemonBin, std::chrono::milliseconds timeLimit);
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

private:
    // Writes a published value only when it changes, and notifies.
    template <typename T>
    bool publish(T &field, const T &value, void (StatusPoller::*changed)())
    {
        if (field == value)
            return false;
        field = value;
        emit(this->*changed)();
        return true;
    }
    void drainPollCompletions();
    QCoro::Task<bool> provisionDaemonOnce();
    QCoro::Task<> startupProvisioning();
    QCoro::Task<> pollAwaiting();
    QCoro::Task<> provisionAndConverge();
    void showDaemonProvisionFailureIfStillCurrent(DaemonProvision::Failure failure);
    void parseConnectedClients();
    void confirmDaemonStopped(int attempt, std::function<void(bool)> completion);
    void showError(const QString &message);
    template <typename Work, typename Apply>
    void runOffMain(Work work, Apply apply);

    bool m_isRunning = false;
    std::optional<int64_t> m_pid;
    bool m_daemonStatusFresh = false;
    bool m_isPaired = false;
    QString m_version;
    bool m_isActivelyServing = false;
    bool m_hasTmux = false;
    bool m_hasAgentBinary = false;
    bool m_hasAgentRunning = false;
    bool m_preflightChecked = false;
    std::optional<bool> m_daemonAutomationGranted;
    std::optional<bool> m_daemonAccessibilityGranted;
    bool m_statusAppAccessibilityTrusted = false;
    std::optional<bool> m_daemonFullDiskAccessGranted;
    std::optional<bool> m_daemonIosConnected;
    std::optional<DaemonProvision::Failure> m_daemonProvisionFailure;
    std::optional<QString> m_daemonRollbackPinDigest;
    std::shared_ptr<SpawnedProcess> m_provisionServiceInstall;
    int m_autostartAttempts = 0;
    bool m_hasAutoRestartedForFullDiskAccess = false;
    bool m_autoAttachAttempted = false;
    bool m_reloadInFlight = false;

    QTimer m_timer;
    bool m_expectingStop = false;
    bool m_pollInFlight = false;
    std::vector<std::function<void()>> m_pollCompletions;
    std::chrono::milliseconds m_statusTimeLimit = defaultStatusTimeLimit;
    std::function<void(const QString &)> m_errorAlertOverride;
    std::function<QCoro::Task<bool>()> m_controlSocketPingOverride;
    std::function<std::optional<double>()> m_pidAgeSecondsOverride;
};
