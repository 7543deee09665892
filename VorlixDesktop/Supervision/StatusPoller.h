#pragma once

#include "AccountRegistrationState.h"
#include "DaemonCommandResult.h"
#include "DaemonQuitWork.h"
#include "ProvisionWorkOutcome.h"

#include <Account/RelayLatencyMonitor.h>
#include <PairFlowCore/AccountRegistrationProbe.h>

#include <DaemonProvisionCore/DaemonProvision.h>
#include <DaemonProvisionCore/DaemonReadinessOutcome.h>
#include <UpdateCheckerCore/FdaNeededMarker.h>

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class RelayClient;
class RelayError;
class UrlOpener;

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
    // Linux has no per-app Accessibility trust: the app counts as trusted, so no
    // permission row asks for it.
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
    // The status panel opening: the shown status counts as stale until the
    // fresh poll it starts is applied.
    Q_INVOKABLE void refreshStatus()
    {
        publish(m_daemonStatusFresh, false, &StatusPoller::daemonStatusFreshChanged);
        poll();
    }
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

    // --- markers, launch safety, provisioning alert and permissions --------------------
    Q_PROPERTY(QStringList permissionLostOnUpdate READ permissionLostOnUpdate NOTIFY permissionLostOnUpdateChanged)
    // {paneId, path, ts} or null.
    Q_PROPERTY(QVariant fdaNeeded READ fdaNeededValue NOTIFY fdaNeededChanged)
    Q_PROPERTY(bool fdaNeededDismissed READ fdaNeededDismissed NOTIFY fdaNeededDismissedChanged)
    Q_PROPERTY(bool daemonIdentityMigrationNeeded READ daemonIdentityMigrationNeeded
                   NOTIFY daemonIdentityMigrationNeededChanged)
    Q_PROPERTY(bool daemonIdentityMigrationDismissed READ daemonIdentityMigrationDismissed
                   WRITE setDaemonIdentityMigrationDismissed NOTIFY daemonIdentityMigrationDismissedChanged)
    // The provisioning failure alert on screen: {failure, title, informativeText,
    // buttons: [text, ...]} or null.
    Q_PROPERTY(QVariant daemonProvisionAlert READ daemonProvisionAlertValue NOTIFY daemonProvisionAlertChanged)
    // The agents' project root ("" when none).
    Q_PROPERTY(QString agentRootPath READ agentRootPathText NOTIFY agentRootPathChanged)
    Q_PROPERTY(bool accessibilityRequestFailed READ accessibilityRequestFailed NOTIFY accessibilityRequestFailedChanged)
    // The file or folder the user is asked to pick: {kind: "projectFolder" or
    // "agentBinary", title} or null.
    Q_PROPERTY(QVariant fileChoiceRequest READ fileChoiceRequestValue NOTIFY fileChoiceRequestChanged)

public:
    static constexpr const char *identityMigrationNeededKey =
        "com.quindarvel.vorlix-status.daemonIdentityMigrationNeeded";
    static constexpr const char *identityMigrationDismissedKey =
        "com.quindarvel.vorlix-status.daemonIdentityMigrationDismissed";

    QStringList permissionLostOnUpdate() const { return m_permissionLostOnUpdate; }
    std::optional<FdaNeededMarker> fdaNeeded() const { return m_fdaNeeded; }
    QVariant fdaNeededValue() const;
    bool fdaNeededDismissed() const { return m_fdaNeededDismissed; }
    std::optional<FdaNeededMarker> lastDismissedFdaMarker() const { return m_lastDismissedFdaMarker; }
    // The status panel's dismissal: the current marker counts as seen until another one appears.
    Q_INVOKABLE void dismissFdaNeeded();
    bool daemonIdentityMigrationNeeded() const { return m_daemonIdentityMigrationNeeded; }
    bool daemonIdentityMigrationDismissed() const { return m_daemonIdentityMigrationDismissed; }
    void setDaemonIdentityMigrationDismissed(bool dismissed);

    // The provisioning failure alert, up while the failure stands and the daemon
    // is down; a 1 s poll runs while it is up.
    struct ProvisionAlert {
        DaemonProvision::Failure failure;
        QString title;
        QString informativeText;
        QStringList buttons;  // restart, download, OK
    };
    const std::optional<ProvisionAlert> &daemonProvisionAlert() const { return m_daemonProvisionAlert; }
    QVariant daemonProvisionAlertValue() const;
    bool isDaemonProvisionAlertMonitorActive() const { return m_daemonProvisionAlertMonitor.isActive(); }
    void startDaemonProvisionAlertMonitor();
    Q_INVOKABLE void dismissDaemonProvisionFailureAlert();
    // The user's answer: 0 restarts the daemon, 1 opens the download page, 2 only closes.
    Q_INVOKABLE void respondToDaemonProvisionAlert(int button);
    void setDaemonProvisionAlertDismissOverride(std::function<void()> override)
    {
        m_daemonProvisionAlertDismissOverride = std::move(override);
    }
    // Where the download button goes; the desktop's browser when unset.
    void setUrlOpener(UrlOpener *opener) { m_urlOpener = opener; }
    static QUrl downloadPageUrl();

    // The agents' project root ("agent-root" in the home folder).
    std::optional<QString> agentRootPath() const { return m_agentRootPath; }
    QString agentRootPathText() const { return m_agentRootPath.value_or(QString()); }
    std::optional<QString> lastPublishedAgentRoot() const { return m_lastPublishedAgentRoot; }
    // Linux has no Accessibility request to send: always false.
    bool accessibilityRequestFailed() const { return m_accessibilityRequestFailed; }
    static QString agentRootFilePath();
    // The trimmed file text; none when missing, unreadable or blank.
    static std::optional<QString> readAgentRoot();
    Q_INVOKABLE void refreshAgentRootPath();
    void publishAgentRootIfNeeded();
    enum class FileChoice { projectFolder, agentBinary };
    Q_INVOKABLE void chooseProjectFolder();
    Q_INVOKABLE void chooseCustomAgentPath();
    // The view's answer to fileChoiceRequest: the picked item, or an empty URL.
    Q_INVOKABLE void completeFileChoice(const QUrl &picked);
    QVariant fileChoiceRequestValue() const;
    // Answers a choice at once instead of asking the view (tests, headless runs).
    void setFileChoiceOverride(std::function<std::optional<QString>(FileChoice)> override)
    {
        m_fileChoiceOverride = std::move(override);
    }

signals:
    void permissionLostOnUpdateChanged();
    void fdaNeededChanged();
    void fdaNeededDismissedChanged();
    void daemonIdentityMigrationNeededChanged();
    void daemonIdentityMigrationDismissedChanged();
    void daemonProvisionAlertChanged();
    void agentRootPathChanged();
    void accessibilityRequestFailedChanged();
    void fileChoiceRequestChanged();

private:
    void readUpdateMarkers();
    void loadIdentityMigrationFlags();
    void collectDaemonCrashReports();
    void clearIdentityMigrationFlags();
    void applyFileChoice(FileChoice kind, const QString &path);
    QCoro::Task<> putAgentRoot(QString path);

    QStringList m_permissionLostOnUpdate;
    std::optional<FdaNeededMarker> m_fdaNeeded;
    bool m_fdaNeededDismissed = false;
    std::optional<FdaNeededMarker> m_lastDismissedFdaMarker;
    bool m_daemonIdentityMigrationNeeded = false;
    bool m_daemonIdentityMigrationDismissed = false;
    std::optional<ProvisionAlert> m_daemonProvisionAlert;
    QTimer m_daemonProvisionAlertMonitor;
    std::function<void()> m_daemonProvisionAlertDismissOverride;
    UrlOpener *m_urlOpener = nullptr;
    std::optional<QString> m_agentRootPath;
    std::optional<QString> m_lastPublishedAgentRoot;
    bool m_accessibilityRequestFailed = false;
    std::optional<FileChoice> m_fileChoiceRequest;
    std::function<std::optional<QString>(FileChoice)> m_fileChoiceOverride;

public:

    // --- relay health, pairing and registration ---------------------------------------
    Q_PROPERTY(RelayLatencyMonitor *latencyMonitor READ latencyMonitor CONSTANT)
    Q_PROPERTY(bool relayPhoneConnected READ relayPhoneConnected NOTIFY relayPhoneConnectedChanged)
    // A date, or undefined when the relay gave none.
    Q_PROPERTY(QVariant relayPhoneLastSeenAt READ relayPhoneLastSeenAtValue NOTIFY relayPhoneLastSeenAtChanged)
    Q_PROPERTY(bool shouldShowPairChecklist READ shouldShowPairChecklist WRITE setShouldShowPairChecklist
                   NOTIFY shouldShowPairChecklistChanged)
    Q_PROPERTY(AccountRegistrationState accountRegistrationState READ accountRegistrationState
                   NOTIFY accountRegistrationStateChanged)
    // The error of the last replacement ("" when none).
    Q_PROPERTY(QString macReplacementError READ macReplacementErrorText NOTIFY macReplacementErrorChanged)
    Q_PROPERTY(bool macReplacementInFlight READ macReplacementInFlight NOTIFY macReplacementInFlightChanged)

public:
    static constexpr std::chrono::milliseconds latencyInterval{15000};
    static constexpr std::chrono::milliseconds latencyProbeTimeout{8000};
    static constexpr std::chrono::seconds presenceRefreshSpacing{5};

    RelayLatencyMonitor *latencyMonitor() const { return m_latencyMonitor; }
    bool isLatencyTimerActive() const { return m_latencyTimer.isActive(); }
    bool relayPhoneConnected() const { return m_relayPhoneConnected; }
    std::optional<QDateTime> relayPhoneLastSeenAt() const { return m_relayPhoneLastSeenAt; }
    QVariant relayPhoneLastSeenAtValue() const;
    // One GET of the current relay's health; exactly one sample for the monitor.
    QCoro::Task<> checkLatency();
    // Re-measures whenever the other built-in relay is promoted.
    void observeRelayPromotion();
    // This Mac's record among the account's Macs, at most once every 5 s.
    void refreshRelayPhonePresenceIfNeeded();
    // The relay client authenticated with the stored account token, for the
    // current relay: rebuilt after every change of relay endpoint, so the token
    // never goes to a relay the user left.
    std::shared_ptr<const RelayClient> relayAccountClient();
    // The relay's start-up work: health timer, promotion observer, the first
    // relay selection and its probe, the periodic re-selection.
    void startRelaySupervision();
    // The observers of the pairing, registration and sign-in notifications.
    void installAppSignalObservers();
    // Parses a relay time ("2026-01-02T03:04:05Z"); none with fractional seconds.
    static std::optional<QDateTime> parseRelayDate(const std::optional<QString> &text);

    // Pairing. The dialogs are QML: the poller asks for them with a signal,
    // unless an override answers (tests, headless runs).
    Q_INVOKABLE void showPairDialog();
    // The pairing dialog's Pair button with the typed text.
    Q_INVOKABLE void submitPairCode(const QString &typed);
    QCoro::Task<bool> pairWithToken(QString code, bool showErrors, bool showChecklist);
    QCoro::Task<bool> completeQRPairing(QString daemonToken);
    Q_INVOKABLE QUrl quickstartURL() const;
    Q_INVOKABLE void showCustomURLDialog();
    // The custom relay dialog's Apply button with the typed text.
    Q_INVOKABLE void submitCustomRelay(const QString &typed);
    // The custom relay dialog's "Reset to automatic".
    Q_INVOKABLE void resetRelayToAutomatic();
    QCoro::Task<> resetRelayToAutomaticAsync();
    // False (after an error alert) when the text is not a usable relay address.
    bool applyCustomRelay(const QString &url);
    bool shouldShowPairChecklist() const { return m_shouldShowPairChecklist; }
    void setShouldShowPairChecklist(bool show);
    struct CustomRelayAnswer {
        enum class Button { apply, reset, cancel };
        Button button = Button::cancel;
        QString text;
    };
    // Returns the typed code, or none for Cancel.
    void setPairDialogOverride(std::function<std::optional<QString>()> override)
    {
        m_pairDialogOverride = std::move(override);
    }
    // Receives the prefilled text; returns the button and the typed text.
    void setCustomURLDialogOverride(std::function<CustomRelayAnswer(const QString &)> override)
    {
        m_customURLDialogOverride = std::move(override);
    }
    // Trimmed, without spaces, upper case.
    static QString normalizedPairingCode(const QString &typed);
    // What the user reads after "Pairing failed.\n\n" for an unsuccessful run.
    static QString pairingFailureDetail(const DaemonCommandResult &result);
    // The text with every given secret and every token assignment or bearer
    // value replaced by "[redacted]".
    static QString redactSecrets(QString text, const QStringList &secrets);

    // Registration of this Mac with the signed-in account.
    const AccountRegistrationState &accountRegistrationState() const { return m_accountRegistrationState; }
    std::optional<QString> macReplacementError() const { return m_macReplacementError; }
    QString macReplacementErrorText() const { return m_macReplacementError.value_or(QString()); }
    bool macReplacementInFlight() const { return m_macReplacementInFlight; }
    Q_INVOKABLE void retryAccountRegistration();
    Q_INVOKABLE void replaceAccountMac(qint64 oldDaemonID, const QString &password);
    void probeExistingAccountRegistrationIfNeeded();
    void autoRegisterAccountMacIfNeeded();
    void applyRegistrationProbe(AccountRegistrationProbe probe);
    bool accountRegistrationAttempted() const { return m_accountRegistrationAttempted; }
    bool accountRegistrationProbeAttempted() const { return m_accountRegistrationProbeAttempted; }

signals:
    void relayPhoneConnectedChanged();
    void relayPhoneLastSeenAtChanged();
    void shouldShowPairChecklistChanged();
    void accountRegistrationStateChanged();
    void macReplacementErrorChanged();
    void macReplacementInFlightChanged();
    // The app shows the pairing dialog, and calls submitPairCode on Pair.
    void pairDialogRequested();
    // The app shows the custom relay dialog prefilled with the text.
    void customURLDialogRequested(const QString &prefill);
    // The app comes to the front (after a pairing).
    void activationRequested();

private:
    void startAccountRegistration();
    QCoro::Task<> registerAccountMac();
    QCoro::Task<> probeAccountRegistration(QString daemonToken);
    QCoro::Task<> replaceAccountMacTask(int64_t oldDaemonID, QString password);
    QCoro::Task<> refreshRelayPhonePresence(QString daemonToken);
    QCoro::Task<> selectRelayAtStartup();
    void afterSuccessfulPairing(bool showChecklist);

    RelayLatencyMonitor *m_latencyMonitor = nullptr;
    QTimer m_latencyTimer;
    QMetaObject::Connection m_relayChangeObserver;
    QMetaObject::Connection m_appSignalObserver;
    QMetaObject::Connection m_relayEndpointWatch;
    std::optional<std::chrono::steady_clock::time_point> m_lastRelayPresenceRefresh;
    bool m_relayPhoneConnected = false;
    std::optional<QDateTime> m_relayPhoneLastSeenAt;
    std::shared_ptr<const RelayClient> m_relayAccountClient;
    bool m_shouldShowPairChecklist = false;
    std::function<std::optional<QString>()> m_pairDialogOverride;
    std::function<CustomRelayAnswer(const QString &)> m_customURLDialogOverride;
    AccountRegistrationState m_accountRegistrationState;
    std::optional<QString> m_macReplacementError;
    bool m_macReplacementInFlight = false;
    bool m_accountRegistrationAttempted = false;
    bool m_accountRegistrationProbeAttempted = false;

public:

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
    // As above with one secret set in the tool's environment as `secretVariable`.
    static DaemonCommandResult runDaemonCommandFull(const QString &daemonBin, const QStringList &arguments,
                                                    const QString &secretVariable, const QString &secret);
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
