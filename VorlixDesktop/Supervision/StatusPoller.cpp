#include "StatusPoller.h"

#include "DaemonStatusSnapshot.h"

#include <Platform/XdgPaths.h>

#include <QCoroTask>
#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

StatusPoller::StatusPoller(Startup startup, QObject *parent)
    : QObject(parent), m_latencyMonitor(new RelayLatencyMonitor(this))
{
    m_timer.setInterval(int(pollInterval.count()));
    connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
    m_daemonProvisionAlertMonitor.setInterval(1000);
    connect(&m_daemonProvisionAlertMonitor, &QTimer::timeout, this, [this] { poll(); });
    if (startup == Startup::Manual) {
        loadIdentityMigrationFlags();
        return;
    }
    if (qEnvironmentVariable("VORLIX_DESKTOP_BUILD_SMOKE") == QLatin1String("1")) {
        // A build-smoke run starts no poll, no timer and no provisioning.
        recordBuildSmokeProvisioningSkip();
        return;
    }
    loadIdentityMigrationFlags();
    // Linux has no per-app Accessibility trust to ask for.
    publish(m_statusAppAccessibilityTrusted, true, &StatusPoller::statusAppAccessibilityTrustedChanged);
    m_timer.start();
    startupProvisioning();
    refreshAgentRootPath();
    installAppSignalObservers();
    startRelaySupervision();
}

QCoro::Task<> StatusPoller::startupProvisioning()
{
    // The first poll follows the start-up provisioning pass.
    QPointer<StatusPoller> self(this);
    auto passing = provisionDaemonIfNeeded();
    const bool usable = co_await std::move(passing);
    if (!self)
        co_return;
    if (!usable) {
        self->poll();
    } else if (QFileInfo::exists(daemonBin())) {
        self->m_autostartAttempts = 0;
        self->poll([self] {
            if (self)
                self->evaluateConvergenceStep();
        });
    }
}

StatusPoller::~StatusPoller() = default;

template <typename Work, typename Apply>
void StatusPoller::runOffMain(Work work, Apply apply)
{
    // The continuation is dropped when the poller is gone before the work ends.
    QtConcurrent::run(std::move(work)).then(this, std::move(apply));
}

namespace {
QVariant optionalValue(const std::optional<bool> &value)
{
    return value ? QVariant(*value) : QVariant();
}
} // namespace

QVariant StatusPoller::pidValue() const
{
    return m_pid ? QVariant(qint64(*m_pid)) : QVariant();
}

QVariant StatusPoller::daemonAutomationGrantedValue() const { return optionalValue(m_daemonAutomationGranted); }
QVariant StatusPoller::daemonAccessibilityGrantedValue() const { return optionalValue(m_daemonAccessibilityGranted); }
QVariant StatusPoller::daemonFullDiskAccessGrantedValue() const { return optionalValue(m_daemonFullDiskAccessGranted); }
QVariant StatusPoller::daemonIosConnectedValue() const { return optionalValue(m_daemonIosConnected); }

void StatusPoller::poll(std::function<void()> completion)
{
    if (completion)
        m_pollCompletions.push_back(std::move(completion));
    readUpdateMarkers();

    const QString bin = daemonBin();
    if (!QFileInfo::exists(bin)) {
        publish(m_isRunning, false, &StatusPoller::isRunningChanged);
        publish(m_pid, std::optional<int64_t>(), &StatusPoller::pidChanged);
        publish(m_isPaired, false, &StatusPoller::isPairedChanged);
        publish(m_version, QString(), &StatusPoller::versionChanged);
        drainPollCompletions();
        return;
    }
    if (m_pollInFlight)
        return;  // the completion runs when the poll under way is applied

    m_pollInFlight = true;
    const auto timeLimit = m_statusTimeLimit;
    runOffMain([bin, timeLimit] { return runDaemonStatusProcess(bin, timeLimit); },
               [this](const std::optional<QString> &text) {
                   m_pollInFlight = false;
                   if (text) {
                       applyDaemonStatus(DaemonStatusSnapshot::parse(*text));
                       parseConnectedClients();
                       refreshRelayPhonePresenceIfNeeded();
                       if (m_isPaired) {
                           runPreflightChecks();
                           probeExistingAccountRegistrationIfNeeded();
                       } else {
                           autoRegisterAccountMacIfNeeded();
                       }
                   } else {
                       markDaemonStatusUnavailable();
                   }
                   drainPollCompletions();
               });
}

void StatusPoller::drainPollCompletions()
{
    // A completion that polls again appends to the new, empty list.
    std::vector<std::function<void()>> taken;
    taken.swap(m_pollCompletions);
    for (auto &completion : taken)
        completion();
}

bool StatusPoller::applyDaemonStatus(const DaemonStatusSnapshot &snapshot)
{
    bool changed = false;
    changed |= publish(m_daemonStatusFresh, true, &StatusPoller::daemonStatusFreshChanged);
    const bool wasRunning = m_isRunning;
    changed |= publish(m_isRunning, snapshot.isRunning, &StatusPoller::isRunningChanged);

    if (m_isRunning && m_daemonProvisionFailure) {
        changed |= publish(m_daemonProvisionFailure, std::optional<DaemonProvision::Failure>(),
                           &StatusPoller::daemonProvisionFailureChanged);
        persistDaemonProvisionDiagnostic(QStringLiteral("event=daemonProvisionFailureRecovered"));
        dismissDaemonProvisionFailureAlert();
    }

    // A requested stop is consumed by the status that shows the daemon gone;
    // any other disappearance may have left crash reports.
    if (wasRunning && !m_isRunning) {
        if (m_expectingStop)
            m_expectingStop = false;
        else
            collectDaemonCrashReports();
    }

    if (snapshot.pid != m_pid || snapshot.isRunning != wasRunning) {
        persistDaemonProvisionDiagnostic(
            QStringLiteral("event=daemonStatusTransition running=%1 pid=%2")
                .arg(snapshot.isRunning ? QStringLiteral("true") : QStringLiteral("false"),
                     snapshot.pid ? QString::number(*snapshot.pid) : QStringLiteral("none")));
    }

    changed |= publish(m_pid, snapshot.pid, &StatusPoller::pidChanged);
    changed |= publish(m_isPaired, snapshot.isPaired, &StatusPoller::isPairedChanged);
    changed |= publish(m_version, snapshot.version, &StatusPoller::versionChanged);
    changed |= publish(m_daemonAutomationGranted, snapshot.daemonAutomationGranted,
                       &StatusPoller::daemonAutomationGrantedChanged);
    changed |= publish(m_daemonAccessibilityGranted, snapshot.daemonAccessibilityGranted,
                       &StatusPoller::daemonAccessibilityGrantedChanged);
    if (m_daemonAccessibilityGranted == std::optional<bool>(true))
        clearIdentityMigrationFlags();
    const std::optional<bool> hadFullDiskAccess = m_daemonFullDiskAccessGranted;
    changed |= publish(m_daemonFullDiskAccessGranted, snapshot.daemonFullDiskAccessGranted,
                       &StatusPoller::daemonFullDiskAccessGrantedChanged);
    if (m_daemonFullDiskAccessGranted == std::optional<bool>(true)) {
        changed |= publish(m_fdaNeeded, std::optional<FdaNeededMarker>(), &StatusPoller::fdaNeededChanged);
        changed |= publish(m_fdaNeededDismissed, false, &StatusPoller::fdaNeededDismissedChanged);
        m_lastDismissedFdaMarker.reset();
    }
    // A grant the daemon reports during the run (not at its first status) takes a
    // restart to apply; once per run.
    if (!m_hasAutoRestartedForFullDiskAccess && hadFullDiskAccess == std::optional<bool>(false)
        && m_daemonFullDiskAccessGranted == std::optional<bool>(true)) {
        m_hasAutoRestartedForFullDiskAccess = true;
        cleanRestartDaemon();
    }
    changed |= publish(m_daemonIosConnected, snapshot.daemonIosConnected, &StatusPoller::daemonIosConnectedChanged);
    return changed;
}

bool StatusPoller::markDaemonStatusUnavailable()
{
    bool changed = false;
    changed |= publish(m_daemonStatusFresh, false, &StatusPoller::daemonStatusFreshChanged);
    changed |= publish(m_isRunning, false, &StatusPoller::isRunningChanged);
    changed |= publish(m_pid, std::optional<int64_t>(), &StatusPoller::pidChanged);
    changed |= publish(m_isActivelyServing, false, &StatusPoller::isActivelyServingChanged);
    return changed;
}

void StatusPoller::parseConnectedClients()
{
    const QString path = logPath();
    runOffMain([path] { return computeActiveServing(path); },
               [this](bool serving) { publish(m_isActivelyServing, serving, &StatusPoller::isActivelyServingChanged); });
}

void StatusPoller::runPreflightChecks()
{
    const std::optional<QString> tmux = findTmuxBinary(std::nullopt);
    publish(m_hasTmux, tmux.has_value(), &StatusPoller::hasTmuxChanged);
    const QString home = QDir::homePath();
    runOffMain(
        [tmux, home] {
            return std::pair<bool, bool>(detectAgentBinary(home), tmux ? detectAgentRunning(*tmux, home) : false);
        },
        [this](const std::pair<bool, bool> &answers) {
            publish(m_hasAgentBinary, answers.first, &StatusPoller::hasAgentBinaryChanged);
            publish(m_hasAgentRunning, answers.second, &StatusPoller::hasAgentRunningChanged);
            publish(m_preflightChecked, true, &StatusPoller::preflightCheckedChanged);
            if (!answers.second && m_hasTmux)
                attemptAutoAttach();
        });
}

void StatusPoller::stopDaemon()
{
    m_expectingStop = true;
    run({QStringLiteral("daemon"), QStringLiteral("stop")});
    QPointer<StatusPoller> self(this);
    schedule(1.0, [self] {
        if (self)
            self->poll();
    });
}

void StatusPoller::showError(const QString &message)
{
    if (m_errorAlertOverride) {
        m_errorAlertOverride(message);
        return;
    }
    emit errorRaised(message);
}
