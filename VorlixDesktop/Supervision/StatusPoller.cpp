/*
 * Joins the supervision parts into one object for the user interface: it relays their change
 * signals, answers reads from their current state and turns each status read into follow-up work.
 * A timer drives the routine polls; a status text that arrives is parsed, applied to the status
 * cycle, and then leads to presence, preflight and registration steps. Service commands and log
 * reading run on worker threads and resume here as coroutines, which check a QPointer before they
 * touch the poller again. The expecting-stop flag links the commands to the status handling, so
 * that a requested stop is not treated as a crash.
 */
#include "StatusPoller.h"

#include "AccountRegistration.h"
#include "AgentSetup.h"
#include "DaemonPairing.h"
#include "DaemonProvisioning.h"
#include "DaemonService.h"
#include "DaemonStatusCycle.h"
#include "DaemonStatusSnapshot.h"
#include "DaemonTool.h"
#include "ProvisionLog.h"
#include "RelayHealth.h"
#include "SpawnedProcess.h"
#include "UpdateMarkers.h"

#include <Foundation/LanguageManager.h>
#include <DaemonProvisionCore/DaemonRestart.h>
#include <DaemonProvisionCore/RegistrationLatch.h>
#include <DaemonProvisionCore/ReleaseSignature.h>
#include <DesktopIsolationCore/DesktopIsolation.h>
#include <Foundation/CrashReportManager.h>
#include <Foundation/CrashReportingPrivacy.h>

#include <QCoroFuture>
#include <QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFuture>
#include <QPointer>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>


using namespace std::chrono_literals;

// Connects everything but starts nothing; polling waits for start(). The identity migration flags
// are loaded here except in an automatic start with the build-smoke variable set to exactly "1". A
// manual start loads them whatever the variable says.
StatusPoller::StatusPoller(const Collaborators &collaborators, Startup startup, QObject *parent)
    : QObject(parent), m_tool(collaborators.tool), m_status(collaborators.status),
      m_provisioning(collaborators.provisioning), m_relayHealth(collaborators.relayHealth),
      m_pairing(collaborators.pairing), m_registration(collaborators.registration),
      m_markers(collaborators.markers), m_agents(collaborators.agents), m_startup(startup), m_service(m_tool),
      m_preflight(m_tool), m_readiness(m_tool, m_status, m_provisioning), m_quit(m_tool, m_status)
{
    m_timer.setInterval(int(pollInterval.count()));
    connect(&m_timer, &QTimer::timeout, &m_status, &DaemonStatusCycle::routinePoll);
    forwardSignals();
    if (startup == Startup::Manual || qEnvironmentVariable("VORLIX_DESKTOP_BUILD_SMOKE") != QLatin1String("1"))
        m_markers.loadIdentityMigrationFlags();
}

StatusPoller::~StatusPoller() = default;

// Most connections pass a change straight on, so listeners need only this object. The others drive
// work: a starting poll re-reads the update markers, a status read enters applyStatusRead, and a
// provisioning restart request enters cleanRestartDaemon.
void StatusPoller::forwardSignals()
{
    connect(&m_status, &DaemonStatusCycle::isRunningChanged, this, &StatusPoller::isRunningChanged);
    connect(&m_status, &DaemonStatusCycle::pidChanged, this, &StatusPoller::pidChanged);
    connect(&m_status, &DaemonStatusCycle::daemonStatusFreshChanged, this, &StatusPoller::daemonStatusFreshChanged);
    connect(&m_status, &DaemonStatusCycle::isPairedChanged, this, &StatusPoller::isPairedChanged);
    connect(&m_status, &DaemonStatusCycle::versionChanged, this, &StatusPoller::versionChanged);
    connect(&m_status, &DaemonStatusCycle::isActivelyServingChanged, this, &StatusPoller::isActivelyServingChanged);
    connect(&m_status, &DaemonStatusCycle::daemonAutomationGrantedChanged, this,
            &StatusPoller::daemonAutomationGrantedChanged);
    connect(&m_status, &DaemonStatusCycle::daemonAccessibilityGrantedChanged, this,
            &StatusPoller::daemonAccessibilityGrantedChanged);
    connect(&m_status, &DaemonStatusCycle::daemonFullDiskAccessGrantedChanged, this,
            &StatusPoller::daemonFullDiskAccessGrantedChanged);
    connect(&m_status, &DaemonStatusCycle::daemonIosConnectedChanged, this, &StatusPoller::daemonIosConnectedChanged);
    connect(&m_status, &DaemonStatusCycle::pollStarting, &m_markers, &UpdateMarkers::read);
    connect(&m_status, &DaemonStatusCycle::statusRead, this, &StatusPoller::applyStatusRead);
    connect(&m_quit, &DaemonQuit::errorRaised, this, &StatusPoller::errorRaised);
    connect(&m_preflight, &AgentPreflight::hasTmuxChanged, this, &StatusPoller::hasTmuxChanged);
    connect(&m_preflight, &AgentPreflight::hasAgentBinaryChanged, this, &StatusPoller::hasAgentBinaryChanged);
    connect(&m_preflight, &AgentPreflight::hasAgentRunningChanged, this, &StatusPoller::hasAgentRunningChanged);
    connect(&m_preflight, &AgentPreflight::checkedChanged, this, &StatusPoller::preflightCheckedChanged);
    connect(&m_preflight, &AgentPreflight::problemChanged, this, &StatusPoller::preflightProblemChanged);

    connect(&m_provisioning, &DaemonProvisioning::failureChanged, this, &StatusPoller::daemonProvisionFailureChanged);
    connect(&m_provisioning, &DaemonProvisioning::rollbackPinDigestChanged, this,
            &StatusPoller::daemonRollbackPinDigestChanged);
    connect(&m_provisioning, &DaemonProvisioning::failureAlertRequested, this,
            &StatusPoller::daemonProvisionFailureAlertRequested);
    connect(&m_provisioning, &DaemonProvisioning::restartRequested, this, &StatusPoller::cleanRestartDaemon);
    connect(&m_provisioning, &DaemonProvisioning::errorRaised, this, &StatusPoller::errorRaised);

    connect(&m_markers, &UpdateMarkers::permissionLostOnUpdateChanged, this,
            &StatusPoller::permissionLostOnUpdateChanged);
    connect(&m_markers, &UpdateMarkers::fdaNeededChanged, this, &StatusPoller::fdaNeededChanged);
    connect(&m_markers, &UpdateMarkers::fdaNeededDismissedChanged, this, &StatusPoller::fdaNeededDismissedChanged);
    connect(&m_markers, &UpdateMarkers::identityMigrationNeededChanged, this,
            &StatusPoller::daemonIdentityMigrationNeededChanged);
    connect(&m_markers, &UpdateMarkers::identityMigrationDismissedChanged, this,
            &StatusPoller::daemonIdentityMigrationDismissedChanged);

    connect(&m_agents, &AgentSetup::agentRootPathChanged, this, &StatusPoller::agentRootPathChanged);
    // A different agent tool makes the last preflight result out of date, so the checks run again
    // at once instead of after the next status.
    connect(&m_agents, &AgentSetup::agentToolChanged, this, &StatusPoller::runPreflightChecks);
    connect(&m_agents, &AgentSetup::errorRaised, this, &StatusPoller::errorRaised);

    connect(&m_relayHealth, &RelayHealth::phoneConnectedChanged, this, &StatusPoller::relayPhoneConnectedChanged);
    connect(&m_relayHealth, &RelayHealth::phoneLastSeenAtChanged, this, &StatusPoller::relayPhoneLastSeenAtChanged);

    connect(&m_pairing, &DaemonPairing::shouldShowPairChecklistChanged, this,
            &StatusPoller::shouldShowPairChecklistChanged);
    connect(&m_pairing, &DaemonPairing::activationRequested, this, &StatusPoller::activationRequested);
    connect(&m_pairing, &DaemonPairing::errorRaised, this, &StatusPoller::errorRaised);
    // The automatic attach is allowed again before the checks run, because the check started here
    // is the one that may use it.
    connect(&m_pairing, &DaemonPairing::pairedWithChecklist, this, [this] {
        m_preflight.allowAutoAttachAgain();
        runPreflightChecks();
    });

    connect(&m_registration, &AccountRegistration::stateChanged, this, &StatusPoller::accountRegistrationStateChanged);
    connect(&m_registration, &AccountRegistration::registered, this, &StatusPoller::runPreflightChecks);
}

// A manual start returns before any work, which leaves polling to explicit calls. Otherwise the
// timer is running before provisioning begins, so routine polls do not depend on how that pass
// ends.
void StatusPoller::start()
{
    if (m_startup == Startup::Manual)
        return;
    if (qEnvironmentVariable("VORLIX_DESKTOP_BUILD_SMOKE") == QLatin1String("1")) {
        // A build-smoke run starts no poll, no timer and no provisioning.
        ProvisionLog::recordBuildSmokeSkip();
        return;
    }
    // Linux has no per-app Accessibility trust to ask for.
    publish(m_statusAppAccessibilityTrusted, true, &StatusPoller::statusAppAccessibilityTrustedChanged);
    m_timer.start();
    // The coroutine runs up to its first suspension and then returns, so the agent root and relay
    // steps below do not wait for provisioning to finish.
    startupProvisioning();
    m_agents.refreshAgentRootPath();
    m_relayHealth.start();
}

QCoro::Task<> StatusPoller::startupProvisioning()
{
    // The first poll follows the start-up provisioning pass.
    QPointer<StatusPoller> self(this);
    auto passing = m_provisioning.provisionIfNeeded();
    const bool usable = co_await std::move(passing);
    // The poller may have been destroyed while provisioning ran. From here on members are reached
    // through self, and only after this check.
    if (!self)
        co_return;
    // Three outcomes: an unusable pass polls once to show the current state; a usable pass with
    // the daemon binary in place polls and then evaluates convergence; a usable pass without the
    // binary does neither and leaves the status to the timer.
    if (!usable) {
        self->poll();
    } else if (QFileInfo::exists(DaemonTool::binaryPath())) {
        // Convergence is reset before the poll is requested, so the step evaluated in the
        // completion belongs to this pass and not to an earlier one.
        self->m_readiness.restartConvergence();
        self->poll([self] {
            if (self)
                self->m_readiness.evaluateConvergenceStep();
        });
    }
}

// --- published state --------------------------------------------------------------

bool StatusPoller::isRunning() const { return m_status.isRunning(); }
// These getters keep no copy of their own: each asks the part that owns the value, so a handler of
// a relayed change signal reads what that part holds at that moment.
std::optional<int64_t> StatusPoller::pid() const { return m_status.pid(); }
bool StatusPoller::daemonStatusFresh() const { return m_status.daemonStatusFresh(); }
bool StatusPoller::isPaired() const { return m_status.isPaired(); }
QString StatusPoller::version() const { return m_status.version(); }
bool StatusPoller::isActivelyServing() const { return m_status.isActivelyServing(); }
std::optional<bool> StatusPoller::daemonAutomationGranted() const { return m_status.daemonAutomationGranted(); }
std::optional<bool> StatusPoller::daemonAccessibilityGranted() const { return m_status.daemonAccessibilityGranted(); }
std::optional<bool> StatusPoller::daemonFullDiskAccessGranted() const
{
    return m_status.daemonFullDiskAccessGranted();
}
std::optional<bool> StatusPoller::daemonIosConnected() const { return m_status.daemonIosConnected(); }
std::optional<DaemonProvision::Failure> StatusPoller::daemonProvisionFailure() const
{
    return m_provisioning.failure();
}
QString StatusPoller::daemonProvisionFailureName() const { return m_provisioning.failureName(); }
std::optional<QString> StatusPoller::daemonRollbackPinDigest() const { return m_provisioning.rollbackPinDigest(); }
QStringList StatusPoller::permissionLostOnUpdate() const { return m_markers.permissionLostOnUpdate(); }
std::optional<FdaNeededMarker> StatusPoller::fdaNeeded() const { return m_markers.fdaNeeded(); }
bool StatusPoller::fdaNeededDismissed() const { return m_markers.fdaNeededDismissed(); }
bool StatusPoller::daemonIdentityMigrationNeeded() const { return m_markers.identityMigrationNeeded(); }
bool StatusPoller::daemonIdentityMigrationDismissed() const { return m_markers.identityMigrationDismissed(); }
std::optional<QString> StatusPoller::agentRootPath() const { return m_agents.agentRootPath(); }
RelayLatencyMonitor *StatusPoller::latencyMonitor() const { return m_relayHealth.latencyMonitor(); }
bool StatusPoller::relayPhoneConnected() const { return m_relayHealth.phoneConnected(); }
std::optional<QDateTime> StatusPoller::relayPhoneLastSeenAt() const { return m_relayHealth.phoneLastSeenAt(); }
bool StatusPoller::shouldShowPairChecklist() const { return m_pairing.shouldShowPairChecklist(); }
const AccountRegistrationState &StatusPoller::accountRegistrationState() const { return m_registration.state(); }

// --- the poll cycle ------------------------------------------------------------------

void StatusPoller::poll(std::function<void()> completion)
{
    m_status.poll(std::move(completion));
}

// The status is marked stale before the poll is requested, so the values from the last read do not
// pass for fresh ones while the new answer is awaited.
void StatusPoller::refreshStatus()
{
    m_status.markStale();
    poll();
}

void StatusPoller::pollAfter(int milliseconds)
{
    // Passing this as the context object cancels the pending shot when the poller is destroyed, so
    // the lambda never runs on a dead object.
    QTimer::singleShot(milliseconds, this, [this] { poll(); });
}

// The order matters: the snapshot is applied first, because the pairing and running tests below
// read the status cycle and must see this read's values. Without a text the status becomes
// unavailable and no follow-up step runs, since there is nothing to judge pairing by.
void StatusPoller::applyStatusRead(const std::optional<QString> &text)
{
    if (!text) {
        markDaemonStatusUnavailable();
        return;
    }
    applyDaemonStatus(DaemonStatusSnapshot::parse(*text));
    // Only starts the log read; the serving state arrives later, after the steps below have gone
    // on.
    parseConnectedClients();
    m_relayHealth.refreshPhonePresenceIfNeeded();
    if (m_status.isPaired()) {
        runPreflightChecks();
        m_registration.probeExistingIfNeeded();
    } else {
        // A running daemon that is not paired yet is checked too (the panel
        // would otherwise wait for a check that never comes), without the
        // automatic attach that follows a paired daemon's check.
        if (m_status.isRunning() && !m_preflight.inFlight())
            m_preflight.run(false);
        // Runs for every unpaired status, whether or not the daemon is running; only the preflight
        // check above depends on that.
        m_registration.autoRegisterIfNeeded();
    }
}

// Applies one parsed status and returns whether the status, the provisioning recovery or the
// markers changed. The old running state, pid and Full Disk Access grant are read first, because
// apply() replaces them and the transitions below compare old with new.
bool StatusPoller::applyDaemonStatus(const DaemonStatusSnapshot &snapshot)
{
    const bool wasRunning = m_status.isRunning();
    const std::optional<int64_t> previousPid = m_status.pid();
    // Kept as an optional because unknown differs from denied: false followed by true triggers the
    // restart below, while empty followed by true, as at a first status, does not.
    const std::optional<bool> hadFullDiskAccess = m_status.daemonFullDiskAccessGranted();
    bool changed = m_status.apply(snapshot);
    // The |= form makes the call even when changed is already true; a short-circuiting || would
    // skip the recovery.
    changed |= m_provisioning.recoverWhenRunning();

    // A requested stop is consumed by the status that shows the daemon gone;
    // any other disappearance may have left crash reports.
    if (wasRunning && !m_status.isRunning()) {
        // Clearing the flag here makes it cover one disappearance only. If the daemon later starts
        // and vanishes without a new request, its crash reports are collected.
        if (m_status.expectingStop())
            m_status.setExpectingStop(false);
        else
            collectDaemonCrashReports();
    }
    // Logs transitions only, not each poll: a daemon replaced between two reads still shows up,
    // since its pid changes from, say, 410 to 522 while running stays true.
    if (snapshot.pid != previousPid || snapshot.isRunning != wasRunning) {
        ProvisionLog::persistDiagnostic(
            QStringLiteral("event=daemonStatusTransition running=%1 pid=%2")
                .arg(snapshot.isRunning ? QStringLiteral("true") : QStringLiteral("false"),
                     snapshot.pid ? QString::number(*snapshot.pid) : QStringLiteral("none")));
    }
    changed |= m_markers.applyGrants(m_status.daemonAccessibilityGranted(), m_status.daemonFullDiskAccessGranted());
    // A grant the daemon reports during the run (not at its first status) takes a
    // restart to apply; once per run.
    if (!m_hasAutoRestartedForFullDiskAccess && hadFullDiskAccess == std::optional<bool>(false)
        && m_status.daemonFullDiskAccessGranted() == std::optional<bool>(true)) {
        // Set before the restart is requested, and not cleared here, so a grant that goes from
        // false to true again does not restart the daemon a second time.
        m_hasAutoRestartedForFullDiskAccess = true;
        cleanRestartDaemon();
    }
    return changed;
}

bool StatusPoller::markDaemonStatusUnavailable()
{
    return m_status.markUnavailable();
}

// Reads the daemon log on the status pool, so a long log does not hold up the GUI thread. The path
// is worked out beforehand and captured by value, so the worker needs nothing from the poller.
QCoro::Task<> StatusPoller::parseConnectedClients()
{
    QPointer<StatusPoller> self(this);
    const QString path = DaemonTool::logPath();
    QFuture<bool> reading
        = QtConcurrent::run(&m_tool.statusPool(), [path] { return DaemonTool::computeActiveServing(path); });
    const bool serving = co_await reading;
    if (self)
        self->m_status.setActivelyServing(serving);
}

void StatusPoller::runPreflightChecks()
{
    m_preflight.run(true);
}

void StatusPoller::collectDaemonCrashReports()
{
    // File work: off the GUI thread.
    std::ignore = QtConcurrent::run([] {
        // The privacy setting is looked up when the job runs, so with reporting off this job
        // neither checks for nor queues any report.
        if (CrashReportingPrivacy::isEnabled())
            CrashReportManager::checkAndEnqueue(CrashReportManager::daemonProcessNames(),
                                                QStringLiteral("daemon-hard"),
                                                QLatin1String(CrashReportManager::lastDaemonCheckKey));
    });
}

// --- reactions ------------------------------------------------------------------------

void StatusPoller::accountDidSignIn()
{
    // A registration already in flight is left to finish: nothing is re-armed and no extra poll is
    // made.
    if (RegistrationLatch::shared().isInFlight())
        return;
    // Each sign-in re-arms the registration steps that follow the next status.
    m_registration.rearm();
    poll();
}

void StatusPoller::registerThisMacRequested()
{
    if (!RegistrationLatch::shared().isInFlight())
        m_registration.retry();
}

// --- start, stop, restart ----------------------------------------------------------------

void StatusPoller::stopDaemon()
{
    // Set before the command is launched, because a routine poll may see the daemon gone while the
    // command is still running and would otherwise collect crash reports.
    m_status.setExpectingStop(true);
    runServiceCommand(DaemonService::Command::stop);
    // The second counts from this call, not from the end of the command, which is still running on
    // its worker.
    pollAfter(1000);
}

void StatusPoller::startDaemon()
{
    // After a pass that set up no daemon, Start tries the pass again, and
    // starts the daemon it sets up.
    if (m_provisioning.failure()) {
        // This path ends here without a service start of its own; the provisioning pass and the
        // convergence steps after it take over.
        provisionAndConverge();
        return;
    }
    const QString bin = DaemonTool::binaryPath();
    if (!QFileInfo::exists(bin)) {
        Q_EMIT errorRaised(LanguageManager::text(QStringLiteral("status_poller.error.start_binary_missing"), {bin}));
        return;
    }
    // The service command runs to its end off the GUI thread; a failure says why.
    runServiceCommand(DaemonService::Command::start);
    // Comes on top of the poll made when the command returns, and gives a daemon that needs a
    // moment to come up a second look.
    pollAfter(2000);
}

// Restarts the daemon through the service. It is reached from provisioning requests as well as
// from the Full Disk Access step, so the binary is checked here and not by the callers.
void StatusPoller::cleanRestartDaemon()
{
    const QString bin = DaemonTool::binaryPath();
    if (!QFileInfo::exists(bin)) {
        Q_EMIT errorRaised(LanguageManager::text(QStringLiteral("status_poller.error.restart_binary_missing"), {bin}));
        return;
    }
    m_status.setExpectingStop(true);
    runServiceCommand(DaemonService::Command::restart);
}

// Runs one service command on the work pool and handles its outcome on return. Callers do not wait
// for it: whatever they do after the call happens while the command may still be running.
QCoro::Task<> StatusPoller::runServiceCommand(DaemonService::Command command)
{
    QPointer<StatusPoller> self(this);
    // Noted before the command starts, so the failure text below matches the mode in which the
    // command was launched.
    const bool userService = m_service.mode() == DaemonService::Mode::UserService;
    // Each run takes a copy of the service: the tool it runs outlives every
    // run, the poller need not.
    QFuture<DaemonService::Outcome> running = QtConcurrent::run(
        &m_tool.workPool(), [service = m_service, command]() mutable { return service.perform(command); });
    const DaemonService::Outcome outcome = co_await running;
    if (!self)
        co_return;
    switch (command) {
    case DaemonService::Command::stop:
        // A successful stop leaves the expecting-stop flag set for the status that will show the
        // daemon gone; stopDaemon has already scheduled that poll.
        if (outcome.ok)
            co_return;
        // The stop failed, so the flag is withdrawn. Left set, it would make a later crash look
        // like the requested stop, and its reports would not be collected.
        self->m_status.setExpectingStop(false);
        Q_EMIT self->errorRaised(
            LanguageManager::text(QStringLiteral("status_poller.error.stop_failed_because"), {outcome.reason}));
        self->poll();
        co_return;
    case DaemonService::Command::start:
        if (!outcome.ok)
            Q_EMIT self->errorRaised(
                LanguageManager::text(QStringLiteral("status_poller.error.start_failed"), {outcome.reason}));
        self->poll();
        co_return;
    case DaemonService::Command::restart:
        // The restart is over, whether it worked or not, so from now on a missing daemon counts as
        // unexpected again.
        self->m_status.setExpectingStop(false);
        if (!outcome.ok) {
            Q_EMIT self->errorRaised(
                userService
                    ? LanguageManager::text(QStringLiteral("status_poller.error.clean_restart_failed"),
                                            {outcome.reason, DesktopIsolation::launchLabel()})
                    : LanguageManager::text(QStringLiteral("status_poller.error.restart_failed"), {outcome.reason}));
        }
        // Polls after a failure too, so the panel shows whether a daemon survived the attempt.
        self->pollAfter(2000);
        co_return;
    }
}

void StatusPoller::resumeAutomaticDaemonUpdates()
{
    // A false result means no provisioning pass is started, so calling this again does no extra
    // work.
    if (m_provisioning.clearRollbackPin())
        provisionAndConverge();
}

// The same sequence as at start-up, used when the user starts the daemon after a failed pass or
// lifts the rollback pin. Convergence is evaluated only when the pass is usable and the binary
// exists.
QCoro::Task<> StatusPoller::provisionAndConverge()
{
    QPointer<StatusPoller> self(this);
    auto passing = m_provisioning.provisionIfNeeded();
    const bool usable = co_await std::move(passing);
    if (!self)
        co_return;
    if (!usable) {
        // The panel reads the outcome from a fresh status.
        self->poll();
        co_return;
    }
    if (!QFileInfo::exists(DaemonTool::binaryPath()))
        co_return;
    self->m_readiness.restartConvergence();
    // The completion may outlive the poller, so it holds the QPointer and checks it again instead
    // of relying on the check above.
    self->poll([self] {
        if (self)
            self->m_readiness.evaluateConvergenceStep();
    });
}
