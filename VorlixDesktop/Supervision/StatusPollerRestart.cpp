/*
 * Restarts the daemon on request and lifts a rollback pin so that provisioning can go on. Either
 * path, once it gets through its checks, leads to a fresh poll, so the daemon's state is looked up
 * again rather than assumed. Work that finishes later holds a QPointer, because the poller may be
 * gone by then.
 */
#include "StatusPoller.h"

#include <DaemonProvisionCore/DaemonRestart.h>
#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/VorlixIdentity.h>

#include <QFileInfo>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

void StatusPoller::cleanRestartDaemon()
{
    const QString bin = daemonBin();
    if (!QFileInfo::exists(bin)) {
        showError(QStringLiteral("Could not restart the Vorlix daemon: binary not found at ") + bin
                  + QStringLiteral(".\n\nPlease download the latest signed Vorlix package."));
        return;
    }
    if (!DesktopIsolation::permits(DesktopIsolation::HostAction::daemonServiceInstall))
        return;
    // Raised before the worker starts and lowered in the continuation, on success and failure
    // alike. The early returns stay above it, since after them nothing would lower the flag again.
    m_expectingStop = true;
    // The restart runs on a pool thread with its own copy of bin; passing this to then() brings
    // the result back to the poller's thread, where members may be touched.
    QtConcurrent::run([bin] { return DaemonProvision::cleanRestart(bin); })
        .then(this, [this](const DaemonProvision::CleanRestartResult &result) {
            m_expectingStop = false;
            if (!result.restarted) {
                showError(QStringLiteral("Vorlix could not cleanly restart its daemon.\n\n") + result.message
                          + QStringLiteral("\n\nVorlix could not recover automatically. Check the daemon's service "
                                           "and logs, then contact support; do not reinstall repeatedly.\n\nCheck "
                                           "with: systemctl --user status ")
                          + DesktopIsolation::launchLabel());
            }
            QPointer<StatusPoller> self(this);
            schedule(2.0, [self] {
                if (self)
                    self->poll();
            });
        });
}

void StatusPoller::resumeAutomaticDaemonUpdates()
{
    const QString home = VorlixIdentity::resolveHome();
    QString error;
    if (!DaemonProvision::clearRollbackPin(home, &error)) {
        showError(QStringLiteral("Vorlix could not clear the daemon rollback pin at ") + home + QLatin1Char('/')
                  + QLatin1String(DaemonProvision::rollbackPinRelativePath) + QStringLiteral(".\n\n") + error);
        return;
    }
    publish(m_daemonRollbackPinDigest, std::optional<QString>(), &StatusPoller::daemonRollbackPinDigestChanged);
    provisionAndConverge();
}

QCoro::Task<> StatusPoller::provisionAndConverge()
{
    // Taken before the first suspension. After co_await, self is tested ahead of the other
    // conditions, because the poller may have been destroyed while provisioning ran.
    QPointer<StatusPoller> self(this);
    auto passing = provisionDaemonIfNeeded();
    const bool usable = co_await std::move(passing);
    if (!self || !usable || !QFileInfo::exists(daemonBin()))
        co_return;
    m_autostartAttempts = 0;
    poll([self] {
        if (self)
            self->evaluateConvergenceStep();
    });
}
