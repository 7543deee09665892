/*
 * Takes a quit through two stages: finding out what live work it would cut off and wording the
 * warning, then stopping the daemon and confirming by polling that it is down. Daemon commands run
 * on a worker thread, and their results come back to the poller's thread through then(this, ...).
 * m_expectingStop is raised for the whole stop and lowered when it fails or cannot be confirmed.
 */
#include "StatusPoller.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

// The members are copied before the worker starts, so the worker reads nothing from the poller
// while its own thread may change it.
void StatusPoller::inspectQuitWork(std::function<void(DaemonQuitWork)> completion)
{
    const QString bin = daemonBin();
    const bool agentRunning = m_hasAgentRunning;
    const bool serving = m_isActivelyServing;
    QtConcurrent::run([bin, agentRunning, serving] {
        const auto run = runDaemonCommand(bin, {QStringLiteral("panes"), QStringLiteral("--json")});
        // A command that did not run or exited with an error yields no pane list at all, so its
        // output is not mistaken for an answer.
        const std::optional<QString> panes = run && run->status == 0 ? std::optional<QString>(run->output)
                                                                     : std::nullopt;
        return quitWork(panes, agentRunning, serving);
    }).then(this, [completion = std::move(completion)](DaemonQuitWork work) { completion(work); });
}

// An empty result means there is nothing to warn about. The unknown kind gets its own text, which
// does not claim that panes are open.
QString StatusPoller::quitConfirmationMessage(const DaemonQuitWork &work)
{
    const QString tail = QStringLiteral(
        "Quitting will stop the daemon and remote access to this Mac. Your tmux panes stay local, "
        "but Vorlix clients and agent coordination will disconnect.");
    switch (work.kind) {
    case DaemonQuitWork::Kind::livePanes:
        return QStringLiteral("Vorlix has %1 open %2. ")
                   .arg(work.count)
                   .arg(work.count == 1 ? QStringLiteral("pane") : QStringLiteral("panes"))
            + tail;
    case DaemonQuitWork::Kind::noLiveWork:
        return QString();
    case DaemonQuitWork::Kind::activeConnection:
        return QStringLiteral("Vorlix has active agent or remote activity. ") + tail;
    case DaemonQuitWork::Kind::unknown:
        break;
    }
    return QStringLiteral("Vorlix could not verify whether panes are active. Quitting will stop the daemon and "
                          "remote access to this Mac.");
}

void StatusPoller::stopDaemonForQuit(std::function<void(bool)> completion)
{
    // Raised before the command starts, so the flag is already set for a poll that runs while the
    // daemon goes down.
    m_expectingStop = true;
    const QString bin = daemonBin();
    QtConcurrent::run([bin] {
        const auto run = runDaemonCommand(bin, {QStringLiteral("daemon"), QStringLiteral("stop")});
        return run && run->status == 0;
    }).then(this, [this, completion = std::move(completion)](bool stopped) mutable {
        if (!stopped) {
            m_expectingStop = false;
            showError(QStringLiteral("Could not stop the Vorlix daemon. Vorlix is still running."));
            completion(false);
            return;
        }
        // A zero exit status is not taken as proof; the status poll has to agree.
        confirmDaemonStopped(0, std::move(completion));
    });
}

// Counts from attempt 0 and polls again while attempt is below 2, which makes at most three polls
// with 0.25 seconds between them. If the poller is destroyed meanwhile, completion is not called.
void StatusPoller::confirmDaemonStopped(int attempt, std::function<void(bool)> completion)
{
    QPointer<StatusPoller> self(this);
    poll([self, attempt, completion = std::move(completion)]() mutable {
        if (!self)
            return;
        // A poll without a trustworthy answer is not a confirmation: the
        // daemon is reported stopped only when its tool said so.
        if (!self->m_isRunning && self->m_daemonStatusFresh) {
            completion(true);
            return;
        }
        if (attempt < 2) {
            schedule(0.25, [self, attempt, completion = std::move(completion)]() mutable {
                if (self)
                    self->confirmDaemonStopped(attempt + 1, std::move(completion));
            });
            return;
        }
        // Lowered before the error is shown, since the daemon may still be running and a later
        // stop would no longer be an expected one.
        self->m_expectingStop = false;
        self->showError(self->m_daemonStatusFresh
                            ? QStringLiteral("Vorlix could not confirm that the daemon stopped. The desktop will "
                                             "remain open.")
                            : QStringLiteral("Vorlix could not verify that the daemon stopped: its tool did not "
                                             "answer. The desktop will remain open."));
        completion(false);
    });
}
