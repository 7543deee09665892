#include "StatusPoller.h"

#include "AccountRegistration.h"
#include "AgentSetup.h"
#include "DaemonPairing.h"
#include "DaemonProvisioning.h"
#include "DaemonReload.h"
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
#include <DaemonProvisionCore/DaemonSocketReadiness.h>
#include <DaemonProvisionCore/RegistrationLatch.h>
#include <DaemonProvisionCore/ReleaseSignature.h>
#include <DaemonProvisionCore/SocketReadinessWait.h>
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

#include <nlohmann/json.hpp>

using namespace std::chrono_literals;

StatusPoller::StatusPoller(const Collaborators &collaborators, Startup startup, QObject *parent)
    : QObject(parent), m_tool(collaborators.tool), m_status(collaborators.status),
      m_provisioning(collaborators.provisioning), m_relayHealth(collaborators.relayHealth),
      m_pairing(collaborators.pairing), m_registration(collaborators.registration),
      m_markers(collaborators.markers), m_agents(collaborators.agents), m_startup(startup), m_service(m_tool)
{
    m_timer.setInterval(int(pollInterval.count()));
    connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
    forwardSignals();
    if (startup == Startup::Manual || qEnvironmentVariable("VORLIX_DESKTOP_BUILD_SMOKE") != QLatin1String("1"))
        m_markers.loadIdentityMigrationFlags();
}

StatusPoller::~StatusPoller() = default;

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
    connect(&m_agents, &AgentSetup::agentToolChanged, this, &StatusPoller::runPreflightChecks);
    connect(&m_agents, &AgentSetup::errorRaised, this, &StatusPoller::errorRaised);

    connect(&m_relayHealth, &RelayHealth::phoneConnectedChanged, this, &StatusPoller::relayPhoneConnectedChanged);
    connect(&m_relayHealth, &RelayHealth::phoneLastSeenAtChanged, this, &StatusPoller::relayPhoneLastSeenAtChanged);

    connect(&m_pairing, &DaemonPairing::shouldShowPairChecklistChanged, this,
            &StatusPoller::shouldShowPairChecklistChanged);
    connect(&m_pairing, &DaemonPairing::activationRequested, this, &StatusPoller::activationRequested);
    connect(&m_pairing, &DaemonPairing::errorRaised, this, &StatusPoller::errorRaised);
    connect(&m_pairing, &DaemonPairing::pairedWithChecklist, this, [this] {
        m_autoAttachAttempted = false;
        runPreflightChecks();
    });

    connect(&m_registration, &AccountRegistration::stateChanged, this, &StatusPoller::accountRegistrationStateChanged);
    connect(&m_registration, &AccountRegistration::registered, this, &StatusPoller::runPreflightChecks);
}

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
    if (!self)
        co_return;
    if (!usable) {
        self->poll();
    } else if (QFileInfo::exists(DaemonTool::binaryPath())) {
        self->m_autostartAttempts = 0;
        self->poll([self] {
            if (self)
                self->evaluateConvergenceStep();
        });
    }
}

// --- published state --------------------------------------------------------------

bool StatusPoller::isRunning() const { return m_status.isRunning(); }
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
bool StatusPoller::expectingStop() const { return m_status.expectingStop(); }
bool StatusPoller::pollInFlight() const { return m_status.pollInFlight(); }
void StatusPoller::setStatusTimeLimit(std::chrono::milliseconds limit) { m_status.setStatusTimeLimit(limit); }

// --- the poll cycle ------------------------------------------------------------------

void StatusPoller::poll(std::function<void()> completion)
{
    m_status.poll(std::move(completion));
}

void StatusPoller::refreshStatus()
{
    m_status.markStale();
    poll();
}

void StatusPoller::pollAfter(int milliseconds)
{
    QTimer::singleShot(milliseconds, this, [this] { poll(); });
}

void StatusPoller::applyStatusRead(const std::optional<QString> &text)
{
    if (!text) {
        markDaemonStatusUnavailable();
        return;
    }
    applyDaemonStatus(DaemonStatusSnapshot::parse(*text));
    parseConnectedClients();
    m_relayHealth.refreshPhonePresenceIfNeeded();
    if (m_status.isPaired()) {
        runPreflightChecks();
        m_registration.probeExistingIfNeeded();
    } else {
        // A running daemon that is not paired yet is checked too (the panel
        // would otherwise wait for a check that never comes), without the
        // automatic attach that follows a paired daemon's check.
        if (m_status.isRunning() && !m_preflightInFlight)
            runPreflight(false);
        m_registration.autoRegisterIfNeeded();
    }
}

bool StatusPoller::applyDaemonStatus(const DaemonStatusSnapshot &snapshot)
{
    const bool wasRunning = m_status.isRunning();
    const std::optional<int64_t> previousPid = m_status.pid();
    const std::optional<bool> hadFullDiskAccess = m_status.daemonFullDiskAccessGranted();
    bool changed = m_status.apply(snapshot);
    changed |= m_provisioning.recoverWhenRunning();

    // A requested stop is consumed by the status that shows the daemon gone;
    // any other disappearance may have left crash reports.
    if (wasRunning && !m_status.isRunning()) {
        if (m_status.expectingStop())
            m_status.setExpectingStop(false);
        else
            collectDaemonCrashReports();
    }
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
        m_hasAutoRestartedForFullDiskAccess = true;
        cleanRestartDaemon();
    }
    return changed;
}

bool StatusPoller::markDaemonStatusUnavailable()
{
    return m_status.markUnavailable();
}

void StatusPoller::parseConnectedClients()
{
    const QString path = DaemonTool::logPath();
    QtConcurrent::run(&m_tool.statusPool(), [path] { return DaemonTool::computeActiveServing(path); })
        .then(this, [this](bool serving) { m_status.setActivelyServing(serving); });
}

void StatusPoller::runPreflightChecks()
{
    runPreflight(true);
}

void StatusPoller::runPreflight(bool attachIfIdle)
{
    const std::optional<QString> tmux = DaemonTool::findTmuxBinary(std::nullopt);
    publish(m_hasTmux, tmux.has_value(), &StatusPoller::hasTmuxChanged);
    const QString home = QDir::homePath();
    m_preflightInFlight = true;
    // Every probe has its own time limit, so the check always ends: with its
    // answer, or with why it could not find out.
    ProcessRunner *runner = &m_tool.runner();
    QtConcurrent::run(&m_tool.statusPool(), [tmux, home, runner] {
        return std::pair<bool, AgentRunningCheck>(
            AgentSetup::detectAgentBinary(home),
            tmux ? AgentSetup::detectAgentRunning(*tmux, home, *runner) : AgentRunningCheck::answered(false));
    }).then(this, [this, attachIfIdle](const std::pair<bool, AgentRunningCheck> &answers) {
        m_preflightInFlight = false;
        const AgentRunningCheck &running = answers.second;
        applyPreflight(m_hasTmux, answers.first, running.running,
                       running.checked() ? QString() : LanguageManager::text(running.problemKey, running.problemValues));
        if (attachIfIdle && running.checked() && !running.running && m_hasTmux)
            attemptAutoAttach();
    });
}

void StatusPoller::applyPreflight(bool hasTmux, bool hasAgentBinary, bool hasAgentRunning, const QString &problem)
{
    publish(m_hasTmux, hasTmux, &StatusPoller::hasTmuxChanged);
    publish(m_hasAgentBinary, hasAgentBinary, &StatusPoller::hasAgentBinaryChanged);
    publish(m_hasAgentRunning, hasAgentRunning, &StatusPoller::hasAgentRunningChanged);
    publish(m_preflightProblem, problem, &StatusPoller::preflightProblemChanged);
    publish(m_preflightChecked, true, &StatusPoller::preflightCheckedChanged);
}

void StatusPoller::collectDaemonCrashReports()
{
    // File work: off the GUI thread.
    std::ignore = QtConcurrent::run([] {
        if (CrashReportingPrivacy::isEnabled())
            CrashReportManager::checkAndEnqueue(CrashReportManager::daemonProcessNames(),
                                                QStringLiteral("daemon-hard"),
                                                QLatin1String(CrashReportManager::lastDaemonCheckKey));
    });
}

// --- reactions ------------------------------------------------------------------------

void StatusPoller::accountDidSignIn()
{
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
    m_status.setExpectingStop(true);
    // Each run takes a copy of the service: the tool it runs outlives every
    // run, the poller need not.
    QtConcurrent::run(&m_tool.workPool(), [service = m_service]() mutable { return service.stop(); })
        .then(this, [this](const DaemonService::Outcome &outcome) {
            if (outcome.ok)
                return;
            m_status.setExpectingStop(false);
            Q_EMIT errorRaised(LanguageManager::text(QStringLiteral("status_poller.error.stop_failed_because"),
                                                     {outcome.reason}));
            poll();
        });
    pollAfter(1000);
}

void StatusPoller::startDaemon()
{
    const QString bin = DaemonTool::binaryPath();
    if (!QFileInfo::exists(bin)) {
        Q_EMIT errorRaised(LanguageManager::text(QStringLiteral("status_poller.error.start_binary_missing"), {bin}));
        return;
    }
    // The service command runs to its end off the GUI thread; a failure says why.
    QtConcurrent::run(&m_tool.workPool(), [service = m_service]() mutable { return service.start(); })
        .then(this, [this](const DaemonService::Outcome &outcome) {
            if (!outcome.ok)
                Q_EMIT errorRaised(LanguageManager::text(QStringLiteral("status_poller.error.start_failed"),
                                                         {outcome.reason}));
            poll();
        });
    pollAfter(2000);
}

void StatusPoller::cleanRestartDaemon()
{
    const QString bin = DaemonTool::binaryPath();
    if (!QFileInfo::exists(bin)) {
        Q_EMIT errorRaised(LanguageManager::text(QStringLiteral("status_poller.error.restart_binary_missing"), {bin}));
        return;
    }
    m_status.setExpectingStop(true);
    const bool userService = m_service.mode() == DaemonService::Mode::UserService;
    QtConcurrent::run(&m_tool.workPool(), [service = m_service]() mutable { return service.restart(); })
        .then(this, [this, userService](const DaemonService::Outcome &outcome) {
            m_status.setExpectingStop(false);
            if (!outcome.ok) {
                Q_EMIT errorRaised(userService
                                       ? LanguageManager::text(QStringLiteral("status_poller.error.clean_restart_failed"),
                                                               {outcome.reason, DesktopIsolation::launchLabel()})
                                       : LanguageManager::text(QStringLiteral("status_poller.error.restart_failed"),
                                                               {outcome.reason}));
            }
            pollAfter(2000);
        });
}

void StatusPoller::resumeAutomaticDaemonUpdates()
{
    if (m_provisioning.clearRollbackPin())
        provisionAndConverge();
}

QCoro::Task<> StatusPoller::provisionAndConverge()
{
    QPointer<StatusPoller> self(this);
    auto passing = m_provisioning.provisionIfNeeded();
    const bool usable = co_await std::move(passing);
    if (!self || !usable || !QFileInfo::exists(DaemonTool::binaryPath()))
        co_return;
    self->m_autostartAttempts = 0;
    self->poll([self] {
        if (self)
            self->evaluateConvergenceStep();
    });
}

// --- readiness ------------------------------------------------------------------------------

QCoro::Task<std::optional<double>> StatusPoller::currentPidAgeSeconds()
{
    const std::optional<int64_t> pid = m_status.pid();
    if (!pid)
        co_return std::nullopt;
    DaemonTool *tool = &m_tool;
    const int64_t value = *pid;
    auto reading = QtConcurrent::run(&tool->statusPool(), [tool, value] { return tool->processAgeSeconds(value); });
    co_return co_await reading;
}

QCoro::Task<bool> StatusPoller::waitForDaemonSocketReady()
{
    QPointer<StatusPoller> self(this);
    auto ageReading = currentPidAgeSeconds();
    std::optional<double> age = co_await std::move(ageReading);
    if (!self)
        co_return false;
    if (age && *age < 0)
        age = 0.0;
    const int budget = SocketReadinessWait::maxAttempts(age);
    for (int pauses = 0;; ++pauses) {
        auto pinging = self->m_tool.pingControlSocket();
        const bool answered = co_await std::move(pinging);
        if (answered)
            co_return true;
        if (pauses == budget || !self)
            co_return false;
        auto pause = QCoro::sleepFor(300ms);
        co_await std::move(pause);
        if (!self)
            co_return false;
    }
}

void StatusPoller::attemptAutoAttach()
{
    if (m_autoAttachAttempted)
        return;
    m_autoAttachAttempted = true;
    DaemonTool *tool = &m_tool;
    const auto run = [tool] { return tool->autoAttach().has_value(); };
    QtConcurrent::run(&tool->workPool(), run).then(this, [this](bool ran) {
        if (!ran)
            return;
        QTimer::singleShot(1500, this, [this] { runPreflightChecks(); });
    });
}

QCoro::Task<DaemonReadinessOutcome> StatusPoller::ensureDaemonReadyForLocalAttach()
{
    QPointer<StatusPoller> self(this);
    auto firstPing = m_tool.pingControlSocket();
    if (co_await std::move(firstPing))
        co_return DaemonReadinessOutcome::ready;
    if (!self)
        co_return DaemonReadinessOutcome::notRunning;
    auto provisioning = self->m_provisioning.provisionIfNeeded();
    if (!co_await std::move(provisioning) || !self)
        co_return DaemonReadinessOutcome::notRunning;

    const bool wasRunning = self->m_status.isRunning();
    auto secondPing = self->m_tool.pingControlSocket();
    const bool answered = co_await std::move(secondPing);
    if (!self)
        co_return DaemonReadinessOutcome::notRunning;
    switch (DaemonSocketReadiness::decide(wasRunning, answered)) {
    case DaemonSocketReadiness::ready:
        co_return DaemonReadinessOutcome::ready;
    case DaemonSocketReadiness::waitAndRecheck: {
        auto waiting = self->waitForDaemonSocketReady();
        co_return co_await std::move(waiting) ? DaemonReadinessOutcome::ready : DaemonReadinessOutcome::timedOut;
    }
    case DaemonSocketReadiness::notRunning:
        break;
    }
    for (int attempt = 0;; ++attempt) {
        auto polling = self->m_status.pollAwaiting();
        co_await std::move(polling);
        if (!self)
            co_return DaemonReadinessOutcome::notRunning;
        if (self->m_status.isRunning()) {
            auto waiting = self->waitForDaemonSocketReady();
            const bool ready = co_await std::move(waiting);
            co_return ready ? DaemonReadinessOutcome::ready : DaemonReadinessOutcome::timedOut;
        }
        if (attempt == 3 || !DaemonProvision::hasTrustedReleaseSignature(DaemonTool::binaryPath()))
            co_return DaemonReadinessOutcome::notRunning;
        self->forceReloadDaemon();
        auto pause = QCoro::sleepFor(attempt == 0 ? 4s : 6s);
        co_await std::move(pause);
        if (!self)
            co_return DaemonReadinessOutcome::notRunning;
    }
}

// --- forced reload and convergence -------------------------------------------------------------

void StatusPoller::forceReloadDaemon()
{
    if (!DesktopIsolation::permits(DesktopIsolation::HostAction::daemonServiceInstall) || m_reloadInFlight)
        return;
    m_reloadInFlight = true;
    // Captured here, on the GUI thread; the reload itself runs on the tool's workers.
    const DaemonReload::Effects effects = DaemonReload::Effects::system(m_tool, m_provisioning.serviceInstall());
    QtConcurrent::run(&m_tool.workPool(), [effects] { return DaemonReload::run(effects); })
        .then(this, [this](const DaemonReload::Result &) {
            m_reloadInFlight = false;
            poll();
        });
}

void StatusPoller::evaluateConvergenceStep()
{
    if (m_status.isRunning() || m_autostartAttempts >= 3)
        return;
    const bool first = m_autostartAttempts == 0;
    ++m_autostartAttempts;
    if (!DaemonProvision::hasTrustedReleaseSignature(DaemonTool::binaryPath())) {
        m_provisioning.recordFailure(DaemonProvision::Failure::replacementFailed);
        return;
    }
    forceReloadDaemon();
    QPointer<StatusPoller> self(this);
    QTimer::singleShot(first ? 4000 : 6000, this, [self] {
        if (!self)
            return;
        self->poll([self] {
            if (self)
                self->evaluateConvergenceStep();
        });
    });
}

// --- quitting ----------------------------------------------------------------------------------

void StatusPoller::inspectQuitWork(std::function<void(DaemonQuitWork)> completion)
{
    const bool agentRunning = m_hasAgentRunning;
    const bool serving = m_status.isActivelyServing();
    DaemonTool *tool = &m_tool;
    QtConcurrent::run(&tool->workPool(), [tool, agentRunning, serving] {
        const auto run = tool->command({QStringLiteral("panes"), QStringLiteral("--json")});
        const std::optional<QString> panes = run && run->status == 0 ? std::optional<QString>(run->output)
                                                                     : std::nullopt;
        return quitWork(panes, agentRunning, serving);
    }).then(this, [completion = std::move(completion)](DaemonQuitWork work) { completion(work); });
}

QString StatusPoller::quitConfirmationMessage(const DaemonQuitWork &work)
{
    const QString tail = LanguageManager::text(QStringLiteral("status_poller.quit.tail"));
    switch (work.kind) {
    case DaemonQuitWork::Kind::livePanes:
        return work.count == 1
            ? LanguageManager::text(QStringLiteral("status_poller.quit.one_pane"), {tail})
            : LanguageManager::text(QStringLiteral("status_poller.quit.panes"), {QString::number(work.count), tail});
    case DaemonQuitWork::Kind::noLiveWork:
        return QString();
    case DaemonQuitWork::Kind::activeConnection:
        return LanguageManager::text(QStringLiteral("status_poller.quit.active"), {tail});
    case DaemonQuitWork::Kind::unknown:
        break;
    }
    return LanguageManager::text(QStringLiteral("status_poller.quit.unknown"));
}

DaemonQuitWork StatusPoller::quitWork(const std::optional<QString> &panesJSON, bool hasAgentRunning,
                                      bool isActivelyServing)
{
    const bool busy = hasAgentRunning || isActivelyServing;
    std::optional<qsizetype> count;
    if (panesJSON) {
        const QByteArray bytes = panesJSON->toUtf8();
        const nlohmann::json document = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(),
                                                              nullptr, false);
        if (!document.is_discarded() && document.is_array()) {
            bool allObjects = true;
            for (const auto &e : document)
                allObjects = allObjects && e.is_object();
            if (allObjects)
                count = qsizetype(document.size());
        }
    }
    if (!count)
        return busy ? DaemonQuitWork::activeConnection() : DaemonQuitWork::unknown();
    if (*count > 0)
        return DaemonQuitWork::livePanes(int(*count));
    return busy ? DaemonQuitWork::activeConnection() : DaemonQuitWork::noLiveWork();
}

void StatusPoller::stopDaemonForQuit(std::function<void(bool)> completion)
{
    m_status.setExpectingStop(true);
    DaemonTool *tool = &m_tool;
    QtConcurrent::run(&tool->workPool(), [tool] {
        const auto run = tool->command({QStringLiteral("daemon"), QStringLiteral("stop")});
        return run && run->status == 0;
    }).then(this, [this, completion = std::move(completion)](bool stopped) mutable {
        if (!stopped) {
            m_status.setExpectingStop(false);
            Q_EMIT errorRaised(LanguageManager::text(QStringLiteral("status_poller.error.stop_failed")));
            completion(false);
            return;
        }
        confirmDaemonStopped(0, std::move(completion));
    });
}

void StatusPoller::confirmDaemonStopped(int attempt, std::function<void(bool)> completion)
{
    QPointer<StatusPoller> self(this);
    poll([self, attempt, completion = std::move(completion)]() mutable {
        if (!self)
            return;
        // A poll without a trustworthy answer is not a confirmation: the
        // daemon is reported stopped only when its tool said so.
        if (!self->m_status.isRunning() && self->m_status.daemonStatusFresh()) {
            completion(true);
            return;
        }
        if (attempt < 2) {
            QTimer::singleShot(250, self.data(), [self, attempt, completion = std::move(completion)]() mutable {
                if (self)
                    self->confirmDaemonStopped(attempt + 1, std::move(completion));
            });
            return;
        }
        self->m_status.setExpectingStop(false);
        Q_EMIT self->errorRaised(LanguageManager::text(self->m_status.daemonStatusFresh()
                                                           ? QStringLiteral("status_poller.error.stop_unconfirmed")
                                                           : QStringLiteral("status_poller.error.stop_unverified")));
        completion(false);
    });
}
