/*
 * Gets the daemon binary into place and records how that went. Callers await
 * provisionDaemonIfNeeded(), which sends them through one process-wide flight into
 * provisionDaemonOnce(); the heavy work runs on a worker thread and applyProvisionOutcome() turns
 * its result into published state and a bool saying whether a daemon is usable. Failures go
 * through recordDaemonProvisionFailure(), which separates those the user should see from those
 * that are only logged.
 */
#include "StatusPoller.h"

#include "EmbeddedDaemon.h"
#include "ProvisionLogging.h"

#include <DaemonProvisionCore/SingleFlight.h>
#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/VorlixIdentity.h>

#include <QCoroFuture>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace {
SingleFlight<bool> &provisionFlight()
{
    // A function-local static, so the flight is shared by all pollers in the process, not held per
    // object.
    static SingleFlight<bool> flight;
    return flight;
}
} // namespace

QString StatusPoller::daemonProvisionFailureName() const
{
    return m_daemonProvisionFailure ? DaemonProvision::rawValue(*m_daemonProvisionFailure) : QString();
}

QCoro::Task<bool> StatusPoller::provisionDaemonIfNeeded()
{
    QPointer<StatusPoller> self(this);
    auto passing = provisionFlight().run([self]() -> QCoro::Task<bool> {
        // A lambda's captures live in the closure, not in the coroutine frame, so self is read
        // here and not again after the co_await below.
        if (!self)
            co_return false;
        auto once = self->provisionDaemonOnce();
        co_return co_await std::move(once);
    });
    co_return co_await std::move(passing);
}

QCoro::Task<bool> StatusPoller::provisionDaemonOnce()
{
    const QString home = VorlixIdentity::resolveHome();
    if (qEnvironmentVariable("VORLIX_DESKTOP_BUILD_SMOKE") == QLatin1String("1")) {
        recordBuildSmokeProvisioningSkip();
        publish(m_daemonProvisionFailure, std::optional<DaemonProvision::Failure>(),
                &StatusPoller::daemonProvisionFailureChanged);
        // False although nothing failed: a smoke build has no daemon to use, so any earlier
        // failure is cleared too.
        co_return false;
    }
    if (DesktopIsolation::isIsolated()) {
        publish(m_daemonProvisionFailure, std::optional<DaemonProvision::Failure>(),
                &StatusPoller::daemonProvisionFailureChanged);
        // Isolated runs do not provision; they can use a daemon binary that already exists, and
        // its presence is the answer.
        co_return QFileInfo::exists(daemonBin());
    }
    const std::optional<QString> resources = EmbeddedDaemon::resourceDir();
    const std::optional<QString> embedded = EmbeddedDaemon::path();
    // Without a resource directory there is no bundled tmux path either, and the worker is handed
    // an empty optional.
    const std::optional<QString> tmux =
        resources ? std::optional<QString>(*resources + QStringLiteral("/tmux-bundled")) : std::nullopt;

    QElapsedTimer elapsed;
    elapsed.start();
    persistDaemonProvisionDiagnostic(QStringLiteral("phase=provision.begin"));
    QPointer<StatusPoller> self(this);
    // Captures paths by value and not the poller, which may be destroyed while the work runs.
    auto work = QtConcurrent::run([home, embedded, tmux, resources] {
        return performProvisionWork(home, embedded, tmux, resources);
    });
    const ProvisionWorkOutcome outcome = co_await work;
    persistDaemonProvisionDiagnostic(QStringLiteral("phase=provision.end elapsedMs=%1").arg(elapsed.elapsed()));
    // With the poller gone nothing can be published, but the awaiting caller still learns whether
    // the work succeeded.
    if (!self)
        co_return outcome.kind != ProvisionWorkOutcome::Kind::fail;
    co_return applyProvisionOutcome(outcome);
}

bool StatusPoller::applyProvisionOutcome(const ProvisionWorkOutcome &outcome)
{
    const std::optional<DaemonProvision::Failure> none;
    switch (outcome.kind) {
    case ProvisionWorkOutcome::Kind::fail:
        recordDaemonProvisionFailure(outcome.failure);
        return false;
    case ProvisionWorkOutcome::Kind::keepInstalled:
        publish(m_daemonProvisionFailure, none, &StatusPoller::daemonProvisionFailureChanged);
        // Also clears an earlier pin, since the outcome carries no digest when none is in force.
        publish(m_daemonRollbackPinDigest, outcome.rollbackPinDigest, &StatusPoller::daemonRollbackPinDigestChanged);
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
        // Kept so that forceReloadDaemon() can wait for this install before starting its own. An
        // outcome without a process leaves the earlier handle in place.
        if (outcome.installServiceProcess)
            m_provisionServiceInstall = outcome.installServiceProcess;
        if (outcome.isFreshInstall)
            schedulePostProvisionTasks(EmbeddedDaemon::resourceDir());
        publish(m_daemonProvisionFailure, none, &StatusPoller::daemonProvisionFailureChanged);
        // A newly provisioned daemon ends any rollback pin.
        publish(m_daemonRollbackPinDigest, std::optional<QString>(), &StatusPoller::daemonRollbackPinDigestChanged);
        return true;
    }
    // Reached only if kind holds a value outside its enumerators.
    return false;
}

void StatusPoller::recordDaemonProvisionFailure(DaemonProvision::Failure failure)
{
    using DaemonProvision::Failure;
    if (!DaemonProvision::shouldPresentToUser(failure)) {
        // Also wipes an earlier presentable failure, so if that one comes back it counts as new
        // and polls again.
        publish(m_daemonProvisionFailure, std::optional<Failure>(), &StatusPoller::daemonProvisionFailureChanged);
        persistDaemonProvisionFailure(failure, failure == Failure::sidecarSyncFailed
                                                   ? QStringLiteral("nonBlockingDiagnostic")
                                                   : QStringLiteral("diagnosticOnly"));
        qCInfo(lcDaemonProvision, "provisionDaemonIfNeeded: %s logged without user remediation UI.",
               qPrintable(DaemonProvision::rawValue(failure)));
        return;
    }
    // Read before publish() overwrites it; the comparison below depends on the old value.
    const std::optional<Failure> previous = m_daemonProvisionFailure;
    publish(m_daemonProvisionFailure, std::optional<Failure>(failure), &StatusPoller::daemonProvisionFailureChanged);
    // Marks the status stale so that the alert waits for a new reading;
    // showDaemonProvisionFailureIfStillCurrent() refuses to show anything until it is fresh again.
    publish(m_daemonStatusFresh, false, &StatusPoller::daemonStatusFreshChanged);
    persistDaemonProvisionFailure(failure, std::nullopt);
    // A repeat of the same failure is persisted but does not poll or raise the alert again. An
    // empty previous value is unequal to any failure, so the first one goes through.
    if (previous == failure)
        return;
    QPointer<StatusPoller> self(this);
    poll([self, failure] {
        if (self)
            self->showDaemonProvisionFailureIfStillCurrent(failure);
    });
}
