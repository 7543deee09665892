/*
 * Works out what a quit would interrupt, words the confirmation for it, and stops the daemon. The
 * blocking tool commands run on the tool's work pool, and each coroutine resumes to hand its
 * result to the caller's completion. A stop that the tool accepts is not yet a success: control
 * passes to a chain of status polls, which alone can report true. A flag on the shared status
 * object marks the stop as expected from before the command until the stop fails.
 */
#include "DaemonQuit.h"

#include "DaemonStatusCycle.h"
#include "DaemonTool.h"

#include <Foundation/LanguageManager.h>

#include <QCoroFuture>
#include <QFuture>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <nlohmann/json.hpp>

DaemonQuit::DaemonQuit(DaemonTool &tool, DaemonStatusCycle &status, QObject *parent)
    : QObject(parent), m_tool(tool), m_status(status)
{
}

// The serving state is read from the status object before the job is queued, so the worker touches
// only the tool and values copied into the lambda. A tool that did not run or exited non-zero
// yields no pane list, which `work` tells apart from an empty one.
QCoro::Task<> DaemonQuit::inspect(bool agentRunning, std::function<void(DaemonQuitWork)> completion)
{
    QPointer<DaemonQuit> self(this);
    const bool serving = m_status.isActivelyServing();
    DaemonTool *tool = &m_tool;
    QFuture<DaemonQuitWork> inspecting = QtConcurrent::run(&tool->workPool(), [tool, agentRunning, serving] {
        const auto run = tool->command({QStringLiteral("panes"), QStringLiteral("--json")});
        const std::optional<QString> panes = run && run->status == 0 ? std::optional<QString>(run->output)
                                                                     : std::nullopt;
        return work(panes, agentRunning, serving);
    });
    const DaemonQuitWork found = co_await inspecting;
    // This object may have been destroyed during the wait; the completion is then dropped, so a
    // caller must not count on always being called back.
    if (self)
        completion(found);
}

// An empty string means there is nothing to warn about. The tail sentence is passed into the
// translated text as its last argument, except for the unknown kind, whose text takes none.
QString DaemonQuit::confirmationMessage(const DaemonQuitWork &work)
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

// Live panes outrank a connection, and a connection outranks a missing count. With an agent
// running, "[{},{}]" gives livePanes(2), while "[]" and unreadable text both give
// activeConnection; with nothing busy, "[]" gives noLiveWork but unreadable text gives unknown.
DaemonQuitWork DaemonQuit::work(const std::optional<QString> &panesJSON, bool hasAgentRunning, bool isActivelyServing)
{
    const bool busy = hasAgentRunning || isActivelyServing;
    std::optional<qsizetype> count;
    if (panesJSON) {
        const QByteArray bytes = panesJSON->toUtf8();
        // With exceptions switched off, malformed text comes back as a discarded value instead of
        // throwing inside the worker.
        const nlohmann::json document = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size(),
                                                              nullptr, false);
        if (!document.is_discarded() && document.is_array()) {
            bool allObjects = true;
            // One element that is not an object, as in "[{},1]", voids the whole count, so the
            // list is treated as unread and not as one pane.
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

QCoro::Task<> DaemonQuit::stopDaemon(std::function<void(bool)> completion)
{
    QPointer<DaemonQuit> self(this);
    // Set before the command is queued, so that a poll landing while the daemon goes down already
    // finds the stop expected. It stays set after a confirmed stop and is cleared on both failure
    // paths.
    m_status.setExpectingStop(true);
    DaemonTool *tool = &m_tool;
    QFuture<bool> stopping = QtConcurrent::run(&tool->workPool(), [tool] {
        const auto run = tool->command({QStringLiteral("daemon"), QStringLiteral("stop")});
        return run && run->status == 0;
    });
    const bool stopped = co_await stopping;
    if (!self)
        co_return;
    if (!stopped) {
        self->m_status.setExpectingStop(false);
        Q_EMIT self->errorRaised(LanguageManager::text(QStringLiteral("status_poller.error.stop_failed")));
        completion(false);
        co_return;
    }
    self->confirmStopped(0, std::move(completion));
}

// Attempts run from 0 to 2, so there are at most three polls with a 250 ms pause before the second
// and the third. The completion is moved from step to step, which is why the lambdas are mutable,
// and it is called once at the end of the chain.
void DaemonQuit::confirmStopped(int attempt, std::function<void(bool)> completion)
{
    QPointer<DaemonQuit> self(this);
    m_status.poll([self, attempt, completion = std::move(completion)]() mutable {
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
                    self->confirmStopped(attempt + 1, std::move(completion));
            });
            return;
        }
        self->m_status.setExpectingStop(false);
        // A fresh answer here means that the daemon was still running at the last poll; a stale
        // one means that its state could not be read, so the user gets a different message.
        Q_EMIT self->errorRaised(LanguageManager::text(self->m_status.daemonStatusFresh()
                                                           ? QStringLiteral("status_poller.error.stop_unconfirmed")
                                                           : QStringLiteral("status_poller.error.stop_unverified")));
        completion(false);
    });
}
