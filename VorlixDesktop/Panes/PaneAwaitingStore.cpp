/*
 * Finds out which panes show a prompt that waits for an answer by capturing their content in
 * passes. pollLoop() captures the listed panes one after another, has detect() scan the texts on a
 * worker thread, and passes the outcomes to apply(), which updates the last known prompts and
 * publishes them. setPaneIds() supplies the roster the next pass works from and marks which panes
 * changed, so that quiet ones are not captured again. The loop runs from start() to stop(), and a
 * token tells it to end.
 */
#include "PaneAwaitingStore.h"

#include <ControlPlaneCore/ControlPlaneClient.h>
#include <TerminalViewerCore/AwaitingDetector.h>

#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

PaneAwaitingStore::PaneAwaitingStore(std::shared_ptr<PaneContentSource> source, QObject *parent)
    : QObject(parent), m_source(std::move(source)), m_sleeper(&ControlPlaneClient::sleep)
{
    // One low-priority thread is enough, since a loop awaits each detection before it begins
    // another pass.
    m_detectors.setMaxThreadCount(1);
    m_detectors.setThreadPriority(QThread::LowPriority);
}

PaneAwaitingStore::~PaneAwaitingStore()
{
    m_pollCancel.cancel();
}

// Roster order comes first, then ids the roster lacks, sorted because a QSet has no stable order.
// With roster b, a, c and awaiting c, z, b, x the result is b, c, x, z. An id listed twice in the
// roster appears once.
QStringList PaneAwaitingStore::awaitingPaneIdList() const
{
    QStringList out;
    for (const QString &id : m_paneIds) {
        if (m_awaitingPaneIds.contains(id) && !out.contains(id))
            out.append(id);
    }
    QStringList rest;
    for (const QString &id : m_awaitingPaneIds) {
        if (!out.contains(id))
            rest.append(id);
    }
    rest.sort();
    return out + rest;
}

AwaitingPromptItem PaneAwaitingStore::promptFor(const QString &paneId) const
{
    const auto it = m_prompts.constFind(paneId);
    return AwaitingPromptItem(it == m_prompts.constEnd() ? std::nullopt : std::optional<AwaitingPrompt>(*it));
}

// The pause grows with the roster once the pane count exceeds pollInterval divided by
// perPaneInterval; below that the poll interval applies.
double PaneAwaitingStore::passWait(double pollInterval, qsizetype paneCount)
{
    return std::max(pollInterval, perPaneInterval * double(paneCount));
}

void PaneAwaitingStore::setPaneIds(const QStringList &paneIds, const QSet<QString> &quietPaneIds)
{
    m_paneIds = paneIds;
    // A loop waiting for panes wakes on a later turn, never inside this call.
    if (!paneIds.isEmpty() && !m_panesArrived.isCancelled())
        QMetaObject::invokeMethod(this, [arrived = m_panesArrived] { arrived.cancel(); }, Qt::QueuedConnection);
    const QSet<QString> keep(paneIds.cbegin(), paneIds.cend());
    // A pane that left loses its record, so if it comes back it is captured afresh instead of
    // counting as unchanged.
    for (auto it = m_freshness.begin(); it != m_freshness.end();) {
        if (keep.contains(it.key()))
            ++it;
        else
            it = m_freshness.erase(it);
    }
    for (const QString &id : paneIds) {
        if (quietPaneIds.contains(id))
            continue;
        // The counter lets a capture under way notice that its pane was active in the meantime;
        // clearing the flag makes the next pass capture the pane again.
        Freshness &freshness = m_freshness[id];
        ++freshness.unquietRosters;
        freshness.captureCurrent = false;
    }
    m_quietPaneIds = quietPaneIds;
    const qsizetype before = m_lastKnown.size();
    for (auto it = m_lastKnown.begin(); it != m_lastKnown.end();) {
        if (keep.contains(it.key()))
            ++it;
        else
            it = m_lastKnown.erase(it);
    }
    // This method only removes entries, so a smaller size is a full test for change.
    if (m_lastKnown.size() < before)
        publish();
}

void PaneAwaitingStore::start()
{
    if (m_polling)
        return;
    m_polling = true;
    // The previous token may have been cancelled by stop() and cannot be reused. The loop keeps
    // its own copy, so a loop still finishing after stop() keeps seeing its cancelled token and
    // does not join the new run.
    m_pollCancel = CancellationToken();
    pollLoop(m_pollCancel);
}

void PaneAwaitingStore::stop()
{
    m_pollCancel.cancel();
    m_polling = false;
}

// Uses no state of the store, which lets it run on the worker thread. A missing capture becomes
// Keep, so a failed or skipped capture does not erase a known prompt.
QList<PaneAwaitingStore::Outcome> PaneAwaitingStore::detect(
    const QList<std::pair<QString, std::optional<QString>>> &captures)
{
    QList<Outcome> outcomes;
    outcomes.reserve(captures.size());
    for (const auto &[paneId, content] : captures) {
        Outcome outcome;
        outcome.paneId = paneId;
        if (!content) {
            outcome.kind = Outcome::Kind::Keep;
        } else if (auto prompt = AwaitingDetector::detect(*content)) {
            outcome.kind = Outcome::Kind::Awaiting;
            outcome.prompt = std::move(prompt);
        } else {
            outcome.kind = Outcome::Kind::NotAwaiting;
        }
        outcomes.append(std::move(outcome));
    }
    return outcomes;
}

void PaneAwaitingStore::apply(const QList<Outcome> &outcomes)
{
    for (const Outcome &outcome : outcomes) {
        switch (outcome.kind) {
        case Outcome::Kind::Keep:
            break;
        case Outcome::Kind::NotAwaiting:
            m_lastKnown.remove(outcome.paneId);
            break;
        case Outcome::Kind::Awaiting:
            m_lastKnown.insert(outcome.paneId, *outcome.prompt);
            break;
        }
    }
    // Published once per pass, after all outcomes are in, so listeners do not see a half-applied
    // pass.
    publish();
}

void PaneAwaitingStore::publish()
{
    QSet<QString> ids;
    for (auto it = m_lastKnown.cbegin(); it != m_lastKnown.cend(); ++it)
        ids.insert(it.key());
    const bool changed = ids != m_awaitingPaneIds;
    // Ids and prompts are both replaced before the first signal, so a listener reading either
    // finds them in agreement.
    m_awaitingPaneIds = ids;
    m_prompts = m_lastKnown;
    QPointer<PaneAwaitingStore> self(this);
    // Emitted even for an equal set, as a pane's prompt may have changed while its id stayed. The
    // second signal is kept for a real change of the set, and is skipped if a listener destroyed
    // the store.
    Q_EMIT awaitingPaneIdsChanged();
    if (self && changed)
        Q_EMIT awaitingSetChanged(ids);
}

QCoro::Task<> PaneAwaitingStore::pollLoop(CancellationToken cancel)
{
    QPointer<PaneAwaitingStore> self(this);
    // Held by the loop: the source outlives the store while a capture is under way.
    const std::shared_ptr<PaneContentSource> source = m_source;
    const Sleeper sleeper = m_sleeper;
    while (!cancel.isCancelled() && self) {
        // A copy, because a roster may replace the list while a capture is awaited.
        const QStringList snapshot = self->m_paneIds;
        if (snapshot.isEmpty()) {
            // Nothing to capture: sleep until a roster brings panes or the
            // loop stops (an hour at most, then look again).
            CancellationToken arrived;
            // setPaneIds() cancels this token when panes arrive, which ends the sleep early.
            self->m_panesArrived = arrived;
            const quint64 stopping = cancel.onCancel([arrived] { arrived.cancel(); });
            QCoro::Task<void> waiting = ControlPlaneClient::sleep(emptyRosterWait, arrived);
            co_await waiting;
            // Unregistered after each wait, otherwise callbacks would pile up on a token that
            // lives as long as the loop.
            cancel.removeCallback(stopping);
            continue;
        }
        QList<std::pair<QString, std::optional<QString>>> captures;
        captures.reserve(snapshot.size());
        for (const QString &paneId : snapshot) {
            if (cancel.isCancelled() || !self)
                co_return;
            // Unchanged since its last capture: that capture's outcome stands
            // (a capture of nothing new, as a failed one, changes nothing).
            const Freshness before = self->m_freshness.value(paneId);
            if (before.captureCurrent) {
                // No content turns into Keep in detect(), so the earlier outcome stands without a
                // new capture.
                captures.append({paneId, std::nullopt});
                continue;
            }
            std::optional<QString> content;
            try {
                QCoro::Task<QString> capturing = source->captureContent(paneId);
                content = co_await capturing;
            } catch (...) {
                // Nothing is known about this pane this time.
            }
            if (!self)
                co_return;
            // Current only when the pane was quiet throughout.
            if (content && self->m_quietPaneIds.contains(paneId)) {
                // With a count of 3 before the capture, a busy roster during it makes 4; even if
                // the pane is quiet again by now, the mismatch leaves it due for another capture.
                // No record at all means no roster has shown the pane busy, so one is created as
                // current.
                const auto it = self->m_freshness.find(paneId);
                if (it == self->m_freshness.end())
                    self->m_freshness.insert(paneId, Freshness{0, true});
                else if (it->unquietRosters == before.unquietRosters)
                    it->captureCurrent = true;
            }
            captures.append({paneId, std::move(content)});
        }
        if (cancel.isCancelled())
            co_return;
        // The detector scans whole captures: never on the main thread.
        QFuture<QList<Outcome>> detecting = QtConcurrent::run(&self->m_detectors, [captures] { return detect(captures); });
        // The worker has its own copy of the captures, and the outcomes are applied only after the
        // await resumes here.
        const QList<Outcome> outcomes = co_await detecting;
        if (cancel.isCancelled() || !self)
            co_return;
        self->apply(outcomes);
        // apply() emits signals, and a listener may have stopped polling or destroyed the store.
        if (cancel.isCancelled() || !self)
            co_return;
        QCoro::Task<void> waiting = sleeper(passWait(self->m_pollInterval, snapshot.size()), cancel);
        co_await waiting;
    }
}
