/*
 * Brings the installed daemon up to date with the embedded one and turns the outcome into state,
 * signals and, where needed, an alert. provisionIfNeeded goes through one process-wide flight to
 * provisionOnce, which does the file work on the tool's pool and hands the outcome to applyOutcome
 * back on the object's side. A success clears the failure and syncs requested skills. A failure
 * the user should see is stored, then a fresh status poll decides whether the alert appears. While
 * the alert is up, a one-second timer keeps polling so that a recovered daemon can take it down.
 */
#include "DaemonProvisioning.h"

#include "DaemonStatusCycle.h"
#include "DaemonTool.h"
#include "EmbeddedDaemon.h"
#include "ProvisionLog.h"
#include "ProvisionLogging.h"
#include "ProvisioningPass.h"

#include <Account/AccountBuildSettings.h>
#include <DaemonProvisionCore/DaemonRestart.h>
#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>
#include <DesktopIsolationCore/VorlixIdentity.h>
#include <Foundation/LanguageManager.h>
#include <Platform/UrlOpener.h>

#include <QCoroFuture>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace {
// Process-wide: two supervisors never provision at once.
SingleFlight<bool> &provisionFlight()
{
    // Built at the first call and shared by all instances, which a member could not do.
    static SingleFlight<bool> flight;
    return flight;
}
} // namespace

DaemonProvisioning::DaemonProvisioning(DaemonTool &tool, DaemonStatusCycle &status, UrlOpener &urlOpener,
                                       QObject *parent)
    : QObject(parent), m_tool(tool), m_status(status), m_urlOpener(urlOpener)
{
    // Only set up here; startAlertMonitor starts the timer, and closing the alert stops it.
    m_alertMonitor.setInterval(1000);
    connect(&m_alertMonitor, &QTimer::timeout, this, [this] { m_status.poll(); });
}

DaemonProvisioning::~DaemonProvisioning() = default;

QString DaemonProvisioning::failureName() const
{
    return m_failure ? DaemonProvision::rawValue(*m_failure) : QString();
}

// Signals only a real change, so repeated provisioning with the same result does not disturb the
// view.
void DaemonProvisioning::setFailure(std::optional<DaemonProvision::Failure> failure)
{
    if (m_failure == failure)
        return;
    m_failure = failure;
    Q_EMIT failureChanged();
}

void DaemonProvisioning::setRollbackPinDigest(std::optional<QString> digest)
{
    if (m_rollbackPinDigest == digest)
        return;
    m_rollbackPinDigest = std::move(digest);
    Q_EMIT rollbackPinDigestChanged();
}

void DaemonProvisioning::setAlert(const ProvisionAlert &alert)
{
    if (m_alert == alert)
        return;
    m_alert = alert;
    Q_EMIT alertChanged();
}

// True means a daemon is there to use, which is what pairing waits for; it does not mean that
// something was installed.
QCoro::Task<bool> DaemonProvisioning::provisionIfNeeded()
{
    QPointer<DaemonProvisioning> self(this);
    auto passing = provisionFlight().run([self]() -> QCoro::Task<bool> {
        // The pass may start when the object that asked for it is already gone; there is then
        // nothing to provision with.
        if (!self)
            co_return false;
        auto once = self->provisionOnce();
        co_return co_await std::move(once);
    });
    co_return co_await std::move(passing);
}

QCoro::Task<bool> DaemonProvisioning::provisionOnce()
{
    const QString home = VorlixIdentity::resolveHome();
    // A build smoke run must leave the host alone: the skip is recorded, no failure is kept, and
    // the answer is false because no daemon was prepared.
    if (qEnvironmentVariable("VORLIX_DESKTOP_BUILD_SMOKE") == QLatin1String("1")) {
        ProvisionLog::recordBuildSmokeSkip();
        setFailure(std::nullopt);
        co_return false;
    }
    // An isolated app installs nothing either, but it may use a binary that already exists.
    if (DesktopIsolation::isIsolated()) {
        setFailure(std::nullopt);
        co_return QFileInfo::exists(DaemonTool::binaryPath());
    }
    const std::optional<QString> resources = EmbeddedDaemon::resourceDir();
    const std::optional<QString> embedded = EmbeddedDaemon::path();
    const std::optional<QString> tmux =
        resources ? std::optional<QString>(*resources + QStringLiteral("/tmux-bundled")) : std::nullopt;

    QElapsedTimer elapsed;
    elapsed.start();
    ProvisionLog::persistDiagnostic(QStringLiteral("phase=provision.begin"));
    QPointer<DaemonProvisioning> self(this);
    // Taken before the switch of threads, so that the worker does not reach through this object,
    // which can be destroyed during the pass.
    ProcessRunner *runner = &m_tool.runner();
    auto work = QtConcurrent::run(&m_tool.workPool(), [home, embedded, tmux, resources, runner] {
        return ProvisioningPass::run(home, embedded, tmux, resources,
                                     ProvisioningPass::Effects::system(runner, embedded));
    });
    const ProvisionWorkOutcome outcome = co_await work;
    ProvisionLog::persistDiagnostic(QStringLiteral("phase=provision.end elapsedMs=%1").arg(elapsed.elapsed()));
    // Without the object the outcome cannot be stored, but a waiting caller still gets the same
    // answer applyOutcome would give: false for a failure, true for the other two kinds.
    if (!self)
        co_return outcome.kind != ProvisionWorkOutcome::Kind::fail;
    co_return self->applyOutcome(outcome);
}

// Failure and pin are updated before provisioned is emitted, so receivers already read the new
// state.
bool DaemonProvisioning::applyOutcome(const ProvisionWorkOutcome &outcome)
{
    switch (outcome.kind) {
    case ProvisionWorkOutcome::Kind::fail:
        recordFailure(outcome.failure);
        return false;
    // The installed daemon stays and is usable, so this counts as success. A digest in the outcome
    // means an operator's pin holds it; an older embedded build is only logged.
    case ProvisionWorkOutcome::Kind::keepInstalled:
        setFailure(std::nullopt);
        setRollbackPinDigest(outcome.rollbackPinDigest);
        syncRequestedSkills();
        Q_EMIT provisioned();
        if (outcome.embeddedIsOlder)
            qCCritical(lcDaemonProvision, "provisionDaemonIfNeeded: REFUSING to replace — trusted embedded daemon "
                                          "build is OLDER than the trusted installed one.");
        if (outcome.rollbackPinDigest)
            qCInfo(lcDaemonProvision,
                   "provisionDaemonIfNeeded: keeping operator-pinned rollback daemon sha256=%s…; automatic updates "
                   "remain paused until explicitly resumed.",
                   qPrintable(*outcome.rollbackPinDigest));
        return true;
    case ProvisionWorkOutcome::Kind::provisioned:
        // An outcome without a process leaves the one kept from an earlier pass in place.
        if (outcome.installServiceProcess)
            m_serviceInstall = outcome.installServiceProcess;
        if (outcome.isFreshInstall)
            ProvisioningPass::schedulePostProvisionTasks(m_tool);
        setFailure(std::nullopt);
        // A daemon that was just provisioned is no longer a pinned one, so the view must stop
        // showing the pin.
        setRollbackPinDigest(std::nullopt);
        syncRequestedSkills();
        Q_EMIT provisioned();
        return true;
    }
    return false;
}

void DaemonProvisioning::requestSkills()
{
    // The request is stored first. If the sync cannot run yet, for instance because the tool is
    // not installed, applyOutcome tries again after the next successful provisioning.
    DesktopIsolation::defaults().setValue(QLatin1String(skillsRequestedKey), true);
    syncRequestedSkills();
}

// Compares the wish with the service file on disk and asks the tool to close the gap. With true
// and no file, the first call spawns the installation and remembers true; further calls with true
// do nothing until the file appears, which clears the memory. A later change is then acted on
// again.
void DaemonProvisioning::followLoginItem(bool startsAtLogin)
{
    const bool unit = QFileInfo::exists(DesktopIsolation::daemonPlistPath(VorlixIdentity::userHome()));
    if (startsAtLogin == unit) {
        m_loginItemFollowed.reset();
        return;
    }
    // Asked for once per change: the tool's run takes its time.
    if (m_loginItemFollowed == startsAtLogin)
        return;
    m_loginItemFollowed = startsAtLogin;
    if (startsAtLogin)
        m_tool.spawn({QStringLiteral("daemon"), QStringLiteral("install-service"), QStringLiteral("--at-login")});
    else
        m_tool.spawn({QStringLiteral("daemon"), QStringLiteral("remove-service")});
}

void DaemonProvisioning::forgetSkillsRequest()
{
    DesktopIsolation::defaults().remove(QLatin1String(skillsRequestedKey));
}

QCoro::Task<> DaemonProvisioning::syncRequestedSkills()
{
    // Leaves quietly when a sync is running, none was requested, isolation forbids it or the tool
    // is not a file. A stored request stays for a later try.
    if (m_skillsSyncing || !DesktopIsolation::defaults().value(QLatin1String(skillsRequestedKey)).toBool()
        || !DesktopIsolation::permits(DesktopIsolation::HostAction::skillInstall) || !QFileInfo(m_tool.bin()).isFile())
        co_return;
    // Set before the first wait, so a second call made during the run returns at the check above.
    m_skillsSyncing = true;
    QPointer<DaemonProvisioning> self(this);
    // The request is built in the capture, on the calling thread; only the run itself happens on
    // the pool.
    auto running = QtConcurrent::run(&m_tool.workPool(), [runner = &m_tool.runner(),
                                                          request = ProvisioningPass::toolRequest(
                                                              m_tool, {QStringLiteral("skills"), QStringLiteral("sync")})] {
        return runner->run(request).succeeded();
    });
    const bool synced = co_await running;
    if (!self)
        co_return;
    m_skillsSyncing = false;
    // Asked for once: a sync that failed is tried again after the next provisioning.
    if (synced)
        forgetSkillsRequest();
    Q_EMIT skillsSynced(synced);
}

void DaemonProvisioning::recordFailure(DaemonProvision::Failure failure)
{
    using DaemonProvision::Failure;
    // Failures the user cannot act on are only logged. They also clear a failure shown earlier,
    // and the label tells a sidecar problem, which does not block, from the rest.
    if (!DaemonProvision::shouldPresentToUser(failure)) {
        setFailure(std::nullopt);
        ProvisionLog::persistFailure(failure, failure == Failure::sidecarSyncFailed
                                                  ? QStringLiteral("nonBlockingDiagnostic")
                                                  : QStringLiteral("diagnosticOnly"));
        qCInfo(lcDaemonProvision, "provisionDaemonIfNeeded: %s logged without user remediation UI.",
               qPrintable(DaemonProvision::rawValue(failure)));
        return;
    }
    // Read before setFailure overwrites it; it tells a new failure from a repeated one.
    const std::optional<Failure> previous = m_failure;
    setFailure(failure);
    // Makes the old reading unusable, since showAlertIfStillCurrent accepts only a fresh one.
    m_status.markStale();
    ProvisionLog::persistFailure(failure, std::nullopt);
    // A failure that repeats does not ask for the alert again, so a user who closed it is not
    // interrupted at each pass.
    if (previous == failure)
        return;
    QPointer<DaemonProvisioning> self(this);
    m_status.poll([self, failure] {
        if (self)
            self->showAlertIfStillCurrent(failure);
    });
}

// Needs both a running daemon and a stored failure. True tells the caller that the failure was
// cleared by this call.
bool DaemonProvisioning::recoverWhenRunning()
{
    if (!m_status.isRunning() || !m_failure)
        return false;
    setFailure(std::nullopt);
    ProvisionLog::persistDiagnostic(QStringLiteral("event=daemonProvisionFailureRecovered"));
    dismissAlert();
    return true;
}

void DaemonProvisioning::showAlertIfStillCurrent(DaemonProvision::Failure failure)
{
    // Decided on a fresh reading: a daemon that runs again never gets the alert.
    if (m_failure != failure || !m_status.daemonStatusFresh() || m_status.isRunning()
        || !DaemonProvision::shouldPresentToUser(failure) || m_alert.isShown())
        return;
    // Only a refused live replacement gets the restart text; other failures get the manual one.
    const QString tailKey = failure == DaemonProvision::Failure::liveReplaceRefused
        ? QStringLiteral("daemon_provision_failure.restart.body")
        : QStringLiteral("daemon_provision_failure.restart.manual");
    const QString text =
        LanguageManager::text(DaemonProvision::failureReasonKey(failure)) + QStringLiteral("\n\n") + LanguageManager::text(tailKey);
    // The order of the buttons is a contract with respondToAlert, which receives the index: 0
    // restarts, 1 opens the download page, 2 only closes.
    setAlert(ProvisionAlert::shown(failure, LanguageManager::text(DaemonProvision::presentationTitleKey(failure)), text,
                                   {LanguageManager::text(QStringLiteral("Restart Daemon")),
                                    LanguageManager::text(QStringLiteral("daemon_provision_failure.download")),
                                    LanguageManager::text(QStringLiteral("OK"))}));
    startAlertMonitor();
    Q_EMIT failureAlertRequested(DaemonProvision::presentationTitleKey(failure), text);
}

void DaemonProvisioning::startAlertMonitor()
{
    // The polls let a daemon that runs again take the alert down.
    m_alertMonitor.start();
}

void DaemonProvisioning::dismissAlert()
{
    // Also keeps the timer untouched when no alert is up, so recoverWhenRunning can call this
    // freely.
    if (!m_alert.isShown())
        return;
    m_alertMonitor.stop();
    setAlert(ProvisionAlert::hidden());
}

void DaemonProvisioning::respondToAlert(int button)
{
    // The alert is taken down before the answer is acted on, so whoever handles restartRequested
    // finds it closed. The stored failure stays until the daemon recovers or a later pass clears
    // it.
    if (m_alert.isShown()) {
        m_alertMonitor.stop();
        setAlert(ProvisionAlert::hidden());
    }
    if (button == 0)
        Q_EMIT restartRequested();
    else if (button == 1)
        m_urlOpener.open(downloadPageUrl());
}

bool DaemonProvisioning::clearRollbackPin()
{
    const QString home = VorlixIdentity::resolveHome();
    QString error;
    // The digest shown to the user is cleared only once the stored pin is gone; on failure it
    // stays, and the error names the file.
    if (!DaemonProvision::clearRollbackPin(home, &error)) {
        Q_EMIT errorRaised(LanguageManager::text(
            QStringLiteral("provisioning.error.clear_pin"),
            {home + QLatin1Char('/') + QLatin1String(DaemonProvision::rollbackPinRelativePath), error}));
        return false;
    }
    setRollbackPinDigest(std::nullopt);
    return true;
}

QUrl DaemonProvisioning::downloadPageUrl()
{
    // Uses the global site whatever relay is in use, unlike the pairing's quickstart page.
    return QUrl(AccountBuildSettings::websiteGlobalBase() + QStringLiteral("/download"));
}
