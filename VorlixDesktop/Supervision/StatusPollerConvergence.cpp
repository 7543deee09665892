/*
 * Brings a daemon that is not running back up, by two routes that share forceReloadDaemon(). A
 * caller about to attach awaits ensureDaemonReadyForLocalAttach(), which pings, provisions, then
 * alternates polls and reloads until the daemon runs or the tries are spent.
 * evaluateConvergenceStep() works in the background instead, through timers and poll callbacks.
 * The reload itself runs on a worker thread, and m_reloadInFlight keeps two from overlapping. Both
 * routes hold a QPointer, since the poller can be destroyed while they wait.
 */
#include "StatusPoller.h"

#include <DaemonProvisionCore/ReleaseSignature.h>
#include <DesktopIsolationCore/DesktopIsolation.h>

#include <QCoroSignal>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFuture>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

using namespace std::chrono_literals;

namespace {
// Lets a caller await one applied poll.
struct PollDone : QObject {
    Q_OBJECT
public:
    // The class is declared in a .cpp, so the .moc include at the end of the file supplies this
    // signal's body.
    Q_SIGNAL void done();
};
} // namespace

QCoro::Task<> StatusPoller::pollAwaiting()
{
    auto signal = std::make_shared<PollDone>();
    bool finished = false;
    poll([signal, &finished] {
        finished = true;
        emit signal->done();
    });
    // A callback that ran inside poll() has already emitted done with nobody listening, so
    // awaiting it now would sit out the whole timeout.
    if (!finished) {
        // Bounded: a status run ends within its time limit.
        auto waiting = qCoro(signal.get(), &PollDone::done, m_statusTimeLimit + 30s);
        co_await std::move(waiting);
    }
}

QCoro::Task<DaemonReadinessOutcome> StatusPoller::ensureDaemonReadyForLocalAttach()
{
    QPointer<StatusPoller> self(this);
    auto firstPing = pingControlSocket();
    if (co_await std::move(firstPing))
        co_return DaemonReadinessOutcome::ready;
    if (!self)
        co_return DaemonReadinessOutcome::notRunning;
    auto provisioning = provisionDaemonIfNeeded();
    if (!co_await std::move(provisioning) || !self)
        co_return DaemonReadinessOutcome::notRunning;

    // Saved before the ping suspends, because m_isRunning may change during the wait.
    const bool wasRunning = m_isRunning;
    auto secondPing = pingControlSocket();
    const bool answered = co_await std::move(secondPing);
    if (!self)
        co_return DaemonReadinessOutcome::notRunning;
    if (wasRunning) {
        if (answered)
            co_return DaemonReadinessOutcome::ready;
        auto waiting = waitForDaemonSocketReady();
        co_return co_await std::move(waiting) ? DaemonReadinessOutcome::ready : DaemonReadinessOutcome::timedOut;
    }
    // At most four polls with three reloads between them, pausing 4 + 6 + 6 = 16 s in all. The
    // signature is checked again before each reload. A daemon that runs but whose socket stays
    // silent gives timedOut, not notRunning.
    for (int attempt = 0;; ++attempt) {
        auto polling = pollAwaiting();
        co_await std::move(polling);
        if (!self)
            co_return DaemonReadinessOutcome::notRunning;
        if (m_isRunning) {
            auto waiting = waitForDaemonSocketReady();
            const bool ready = co_await std::move(waiting);
            co_return ready ? DaemonReadinessOutcome::ready : DaemonReadinessOutcome::timedOut;
        }
        if (attempt == 3 || !DaemonProvision::hasTrustedReleaseSignature(daemonBin()))
            co_return DaemonReadinessOutcome::notRunning;
        forceReloadDaemon();
        auto pause = QCoro::sleepFor(attempt == 0 ? 4s : 6s);
        co_await std::move(pause);
        if (!self)
            co_return DaemonReadinessOutcome::notRunning;
    }
}

void StatusPoller::forceReloadDaemon()
{
    if (!DesktopIsolation::permits(DesktopIsolation::HostAction::daemonServiceInstall) || m_reloadInFlight)
        return;
    // Set before the worker starts and cleared in its continuation, so a call made during a slow
    // reload does nothing; a caller's pause can end with the first reload still going.
    m_reloadInFlight = true;
    const QString bin = daemonBin();
    const std::shared_ptr<SpawnedProcess> install = m_provisionServiceInstall;
    // The daemon's tool maps the service onto the systemd user manager, or onto
    // its own supervisor where there is none; reinstalling it (re)starts the job.
    QtConcurrent::run([bin, install] {
        QElapsedTimer elapsed;
        elapsed.start();
        const auto phase = [&](const char *name) {
            // Times are cumulative from "begin", as the timer is not restarted between phases.
            persistDaemonProvisionDiagnostic(
                QStringLiteral("phase=reload.%1 elapsedMs=%2").arg(QLatin1String(name)).arg(elapsed.elapsed()));
        };
        phase("begin");
        // Lets an install started by provisioning finish first, checking every 200 ms for up to
        // 300000 ms (5 minutes), then goes on even if it still runs.
        if (install && install->isRunning()) {
            QElapsedTimer waited;
            waited.start();
            while (install->isRunning() && waited.elapsed() < 300000)
                QThread::msleep(200);
        }
        phase("install-wait.end");
        const auto result = runDaemonCommand(bin, {QStringLiteral("daemon"), QStringLiteral("install-service")});
        phase("kickstart.end");
        const auto status = runDaemonStatusProcess(bin);
        const bool loaded = status && status->contains(QLatin1String("launchd loaded : yes"));
        phase("repair.end");
        if (!loaded)
            qWarning("[daemon-reload] job not loaded after reinstalling the service (exit %d)",
                     result ? int(result->status) : -1);
        return loaded;
    }).then(this, [this](bool) {
        // Cleared before the poll, so that whatever reacts to the new status can start another
        // reload.
        m_reloadInFlight = false;
        poll();
    });
}

void StatusPoller::evaluateConvergenceStep()
{
    if (m_isRunning || m_autostartAttempts >= 3)
        return;
    const bool first = m_autostartAttempts == 0;
    // Counted before the signature check, so a refused binary uses up an attempt too. Accepted
    // attempts wait 4, 6 and 6 s, and a fourth call returns at the cap.
    ++m_autostartAttempts;
    if (!DaemonProvision::hasTrustedReleaseSignature(daemonBin())) {
        recordDaemonProvisionFailure(DaemonProvision::Failure::replacementFailed);
        return;
    }
    forceReloadDaemon();
    QPointer<StatusPoller> self(this);
    schedule(first ? 4.0 : 6.0, [self] {
        if (!self)
            return;
        self->poll([self] {
            if (self)
                self->evaluateConvergenceStep();
        });
    });
}

#include "StatusPollerConvergence.moc"
