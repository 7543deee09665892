#pragma once

#include "AccountRegistration.h"
#include "AgentPreflight.h"
#include "AccountRegistrationState.h"
#include "AgentSetup.h"
#include "DaemonPairing.h"
#include "DaemonProvisioning.h"
#include "DaemonQuit.h"
#include "DaemonReadiness.h"
#include "DaemonService.h"
#include "RelayHealth.h"
#include "UpdateMarkers.h"

#include <DaemonProvisionCore/DaemonProvision.h>
#include <Foundation/PublishedValue.h>
#include <UpdateCheckerCore/FdaNeededMarker.h>

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

class DaemonStatusCycle;
class DaemonTool;
struct DaemonStatusSnapshot;

// The app-wide supervisor of the local daemon, as every surface sees it. It
// coordinates its collaborators, which the app builds and hands over: the poll
// cycle (every 5 s), provisioning, pairing, registration of this Mac, relay
// health, the update markers and the agents' setup. After each status it
// applies the rules that tie them together (recovery, crash collection, the
// one restart for a Full Disk Access grant, preflight, registration checks);
// it starts, stops and restarts the daemon; its readiness (the socket wait,
// forced reloads, the convergence loop) and quitting are parts of their own. It publishes the state the status panel, the menu-bar
// label and the setup pages read.
class StatusPoller : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The app owns its status poller.")
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(bool hasPid READ hasPid NOTIFY pidChanged)
    Q_PROPERTY(qint64 pid READ pidValue NOTIFY pidChanged)
    Q_PROPERTY(bool daemonStatusFresh READ daemonStatusFresh NOTIFY daemonStatusFreshChanged)
    Q_PROPERTY(bool isPaired READ isPaired NOTIFY isPairedChanged)
    Q_PROPERTY(QString version READ version NOTIFY versionChanged)
    Q_PROPERTY(bool isActivelyServing READ isActivelyServing NOTIFY isActivelyServingChanged)
    Q_PROPERTY(bool hasTmux READ hasTmux NOTIFY hasTmuxChanged)
    Q_PROPERTY(bool hasAgentBinary READ hasAgentBinary NOTIFY hasAgentBinaryChanged)
    Q_PROPERTY(bool hasAgentRunning READ hasAgentRunning NOTIFY hasAgentRunningChanged)
    Q_PROPERTY(bool preflightChecked READ preflightChecked NOTIFY preflightCheckedChanged)
    // Why the last readiness check could not find out whether an agent runs
    // ("" when it got its answer).
    Q_PROPERTY(QString preflightProblem READ preflightProblem NOTIFY preflightProblemChanged)
    Q_PROPERTY(Grant daemonAutomationGranted READ daemonAutomationGrant NOTIFY daemonAutomationGrantedChanged)
    Q_PROPERTY(Grant daemonAccessibilityGranted READ daemonAccessibilityGrant NOTIFY daemonAccessibilityGrantedChanged)
    Q_PROPERTY(Grant daemonFullDiskAccessGranted READ daemonFullDiskAccessGrant
                   NOTIFY daemonFullDiskAccessGrantedChanged)
    Q_PROPERTY(Grant daemonIosConnected READ daemonIosConnection NOTIFY daemonIosConnectedChanged)
    // Linux has no per-app Accessibility trust: the app counts as trusted, so no
    // permission row asks for it.
    Q_PROPERTY(bool statusAppAccessibilityTrusted READ statusAppAccessibilityTrusted
                   NOTIFY statusAppAccessibilityTrustedChanged)
    // The recorded provisioning failure by name ("" when none).
    Q_PROPERTY(QString daemonProvisionFailure READ daemonProvisionFailureName NOTIFY daemonProvisionFailureChanged)
    Q_PROPERTY(QString daemonRollbackPinDigest READ daemonRollbackPinDigestText NOTIFY daemonRollbackPinDigestChanged)
    Q_PROPERTY(QStringList permissionLostOnUpdate READ permissionLostOnUpdate NOTIFY permissionLostOnUpdateChanged)
    Q_PROPERTY(bool fdaNeeded READ hasFdaNeeded NOTIFY fdaNeededChanged)
    Q_PROPERTY(bool fdaNeededDismissed READ fdaNeededDismissed NOTIFY fdaNeededDismissedChanged)
    Q_PROPERTY(bool daemonIdentityMigrationNeeded READ daemonIdentityMigrationNeeded
                   NOTIFY daemonIdentityMigrationNeededChanged)
    Q_PROPERTY(bool daemonIdentityMigrationDismissed READ daemonIdentityMigrationDismissed
                   NOTIFY daemonIdentityMigrationDismissedChanged)
    // The agents' project root ("" when none).
    Q_PROPERTY(QString agentRootPath READ agentRootPathText NOTIFY agentRootPathChanged)
    Q_PROPERTY(RelayLatencyMonitor *latencyMonitor READ latencyMonitor CONSTANT)
    Q_PROPERTY(bool relayPhoneConnected READ relayPhoneConnected NOTIFY relayPhoneConnectedChanged)
    // Invalid when the relay gave none.
    Q_PROPERTY(QDateTime relayPhoneLastSeenAt READ relayPhoneLastSeenAtValue NOTIFY relayPhoneLastSeenAtChanged)
    Q_PROPERTY(bool shouldShowPairChecklist READ shouldShowPairChecklist NOTIFY shouldShowPairChecklistChanged)
    Q_PROPERTY(AccountRegistrationState accountRegistrationState READ accountRegistrationState
                   NOTIFY accountRegistrationStateChanged)
    // The collaborators, for views that act on them.
    Q_PROPERTY(DaemonProvisioning *provisioning READ provisioningStore CONSTANT)
    Q_PROPERTY(DaemonPairing *pairing READ pairingStore CONSTANT)
    Q_PROPERTY(AccountRegistration *registration READ registrationStore CONSTANT)
    Q_PROPERTY(RelayHealth *relayHealth READ relayHealthStore CONSTANT)
    Q_PROPERTY(UpdateMarkers *markers READ markersStore CONSTANT)
    Q_PROPERTY(AgentSetup *agents READ agentsStore CONSTANT)

public:
    // A permission or connection the daemon reports, or leaves out.
    enum class Grant { Unreported, Granted, Denied };
    Q_ENUM(Grant)

    // Automatic: the app's instance (timers and the first poll; none of it in a
    // build-smoke run). Manual: nothing starts by itself; the owner polls.
    enum class Startup { Automatic, Manual };

    struct Collaborators {
        DaemonTool &tool;
        DaemonStatusCycle &status;
        DaemonProvisioning &provisioning;
        RelayHealth &relayHealth;
        DaemonPairing &pairing;
        AccountRegistration &registration;
        UpdateMarkers &markers;
        AgentSetup &agents;
    };

    static constexpr std::chrono::milliseconds pollInterval{5000};

    StatusPoller(const Collaborators &collaborators, Startup startup, QObject *parent = nullptr);
    ~StatusPoller() override;

    // Starts the timers, the start-up provisioning, the agent root and the
    // relay's supervision (Automatic start-up; nothing in a build-smoke run).
    void start();

    DaemonTool &tool() const { return m_tool; }
    DaemonStatusCycle &statusCycle() const { return m_status; }
    DaemonProvisioning &provisioning() const { return m_provisioning; }
    RelayHealth &relayHealth() const { return m_relayHealth; }
    DaemonPairing &pairing() const { return m_pairing; }
    AccountRegistration &registration() const { return m_registration; }
    UpdateMarkers &markers() const { return m_markers; }
    AgentSetup &agents() const { return m_agents; }
    DaemonProvisioning *provisioningStore() const { return &m_provisioning; }
    DaemonPairing *pairingStore() const { return &m_pairing; }
    AccountRegistration *registrationStore() const { return &m_registration; }
    RelayHealth *relayHealthStore() const { return &m_relayHealth; }
    UpdateMarkers *markersStore() const { return &m_markers; }
    AgentSetup *agentsStore() const { return &m_agents; }

    // --- published state ---------------------------------------------------------
    bool isRunning() const;
    std::optional<int64_t> pid() const;
    bool hasPid() const { return pid().has_value(); }
    qint64 pidValue() const { return pid().value_or(0); }
    bool daemonStatusFresh() const;
    bool isPaired() const;
    QString version() const;
    bool isActivelyServing() const;
    bool hasTmux() const { return m_preflight.hasTmux(); }
    bool hasAgentBinary() const { return m_preflight.hasAgentBinary(); }
    bool hasAgentRunning() const { return m_preflight.hasAgentRunning(); }
    bool preflightChecked() const { return m_preflight.checked(); }
    QString preflightProblem() const { return m_preflight.problem(); }
    std::optional<bool> daemonAutomationGranted() const;
    std::optional<bool> daemonAccessibilityGranted() const;
    std::optional<bool> daemonFullDiskAccessGranted() const;
    std::optional<bool> daemonIosConnected() const;
    Grant daemonAutomationGrant() const { return grant(daemonAutomationGranted()); }
    Grant daemonAccessibilityGrant() const { return grant(daemonAccessibilityGranted()); }
    Grant daemonFullDiskAccessGrant() const { return grant(daemonFullDiskAccessGranted()); }
    Grant daemonIosConnection() const { return grant(daemonIosConnected()); }
    bool statusAppAccessibilityTrusted() const { return m_statusAppAccessibilityTrusted; }
    std::optional<DaemonProvision::Failure> daemonProvisionFailure() const;
    QString daemonProvisionFailureName() const;
    std::optional<QString> daemonRollbackPinDigest() const;
    QString daemonRollbackPinDigestText() const { return daemonRollbackPinDigest().value_or(QString()); }
    QStringList permissionLostOnUpdate() const;
    std::optional<FdaNeededMarker> fdaNeeded() const;
    bool hasFdaNeeded() const { return fdaNeeded().has_value(); }
    bool fdaNeededDismissed() const;
    bool daemonIdentityMigrationNeeded() const;
    bool daemonIdentityMigrationDismissed() const;
    std::optional<QString> agentRootPath() const;
    QString agentRootPathText() const { return agentRootPath().value_or(QString()); }
    RelayLatencyMonitor *latencyMonitor() const;
    bool relayPhoneConnected() const;
    std::optional<QDateTime> relayPhoneLastSeenAt() const;
    QDateTime relayPhoneLastSeenAtValue() const { return relayPhoneLastSeenAt().value_or(QDateTime()); }
    bool shouldShowPairChecklist() const;
    const AccountRegistrationState &accountRegistrationState() const;

    bool isPollTimerActive() const { return m_timer.isActive(); }

    // --- the poll cycle ------------------------------------------------------------
    // One status poll; `completion` runs once its result (or the result of the
    // poll already under way) is applied.
    void poll(std::function<void()> completion = {});
    Q_INVOKABLE void pollNow() { poll(); }
    // The status panel opening: the shown status counts as stale until the
    // fresh poll it starts is applied.
    Q_INVOKABLE void refreshStatus();
    // Applies one reading and its rules; true when any published value changed.
    bool applyDaemonStatus(const DaemonStatusSnapshot &snapshot);
    bool markDaemonStatusUnavailable();
    Q_INVOKABLE void runPreflightChecks();
    // The agents' readiness check.
    AgentPreflight &preflight() { return m_preflight; }

    // --- start, stop and restart ---------------------------------------------------------
    // Stops the daemon without quitting; the poll a second later shows the
    // result, a stop that failed says why.
    Q_INVOKABLE void stopDaemon();
    // Starts the daemon through its service (the user's service, or the tool's
    // supervisor when isolated), or after a failed provisioning pass runs the
    // pass again; a poll 2 s later shows the result, a failure says why.
    Q_INVOKABLE void startDaemon();
    // Restarts the daemon cleanly through its service; a poll 2 s later shows
    // the result, a restart that failed says why.
    Q_INVOKABLE void cleanRestartDaemon();
    // Drops an operator's rollback pin and provisions again.
    Q_INVOKABLE void resumeAutomaticDaemonUpdates();
    // Whether the daemon answers, and bringing it back when it does not.
    DaemonReadiness &readiness() { return m_readiness; }

    // --- reactions to the rest of the app ------------------------------------------------
    // Every change of the signed-in account.
    void accountDidSignIn();
    // A relay error's "Register this Mac".
    void registerThisMacRequested();

    // Quitting, which stops the daemon.
    DaemonQuit &quit() { return m_quit; }

Q_SIGNALS:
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
    void preflightProblemChanged();
    void daemonAutomationGrantedChanged();
    void daemonAccessibilityGrantedChanged();
    void statusAppAccessibilityTrustedChanged();
    void daemonFullDiskAccessGrantedChanged();
    void daemonIosConnectedChanged();
    void daemonProvisionFailureChanged();
    void daemonRollbackPinDigestChanged();
    void permissionLostOnUpdateChanged();
    void fdaNeededChanged();
    void fdaNeededDismissedChanged();
    void daemonIdentityMigrationNeededChanged();
    void daemonIdentityMigrationDismissedChanged();
    void agentRootPathChanged();
    void relayPhoneConnectedChanged();
    void relayPhoneLastSeenAtChanged();
    void shouldShowPairChecklistChanged();
    void accountRegistrationStateChanged();
    // A presented provisioning failure whose fresh poll found the daemon down.
    void daemonProvisionFailureAlertRequested(const QString &titleKey, const QString &informativeText);
    // An error for the user, from the poller or any of its collaborators.
    void errorRaised(const QString &message);
    // The app comes to the front (after a pairing).
    void activationRequested();

private:
    static Grant grant(const std::optional<bool> &value)
    {
        return value ? (*value ? Grant::Granted : Grant::Denied) : Grant::Unreported;
    }
    template <typename T>
    bool publish(T &field, const T &value, void (StatusPoller::*changed)())
    {
        return publishChanged(this, field, value, changed);
    }
    void forwardSignals();
    void applyStatusRead(const std::optional<QString> &text);
    QCoro::Task<> parseConnectedClients();
    QCoro::Task<> runServiceCommand(DaemonService::Command command); // off the GUI thread; reports its outcome
    void collectDaemonCrashReports();
    void pollAfter(int milliseconds);
    QCoro::Task<> startupProvisioning();
    QCoro::Task<> provisionAndConverge();

    DaemonTool &m_tool;
    DaemonStatusCycle &m_status;
    DaemonProvisioning &m_provisioning;
    RelayHealth &m_relayHealth;
    DaemonPairing &m_pairing;
    AccountRegistration &m_registration;
    UpdateMarkers &m_markers;
    AgentSetup &m_agents;
    Startup m_startup;
    DaemonService m_service;
    AgentPreflight m_preflight;
    DaemonReadiness m_readiness;
    DaemonQuit m_quit;

    bool m_statusAppAccessibilityTrusted = false;
    bool m_hasAutoRestartedForFullDiskAccess = false;
    QTimer m_timer;
};
