/*
 * Turns one flat task list into four board columns and keeps it in step with the relay or, signed
 * out, the local file. Each replacement of the list goes through setTasks(), which rebuilds what
 * is derived, fills the column models and then signals. Loads and actions are coroutines that
 * interleave at their co_awaits: m_loadGeneration tells a resumed load whether its reply still
 * counts, m_acting holds the tasks with an action under way, and a QPointer tells whether the
 * store still exists. An action runs beginAction(), the optimistic change, the request,
 * loadAsync(), then endAction().
 */
#include "MacTaskBoardStore.h"

#include "LocalTaskFile.h"

#include <ControlPlaneCore/ControlPlaneClient.h>
#include <Foundation/LanguageManager.h>
#include <RelayClientCore/BoardDragOutcome.h>
#include <RelayClientCore/KanbanLayout.h>
#include <RelayClientCore/RelayTaskTree.h>
#include <RelayClientCore/TaskTimeline.h>

#include <QCoroFuture>
#include <QPointer>

namespace {

// The relay parts of a task's timeline, each failing into an empty list.
QCoro::Task<QList<RelayTaskEvent>> taskEventsOrNone(RelayClient client, QString taskId)
{
    try {
        auto fetching = client.fetchTaskEvents(taskId);
        co_return co_await fetching;
    } catch (...) {
        co_return QList<RelayTaskEvent>();
    }
}

QCoro::Task<QList<RelayTaskItem>> taskDetailOrNone(RelayClient client, QString taskId)
{
    try {
        auto fetching = client.fetchTaskDetail(taskId);
        co_return co_await fetching;
    } catch (...) {
        co_return QList<RelayTaskItem>();
    }
}

} // namespace

MacTaskBoardStore::MacTaskBoardStore(RelayClient client, std::unique_ptr<ControlPlaneClient> localDaemon,
                                     QObject *parent)
    : QObject(parent), m_client(std::move(client)), m_localDaemon(localDaemon.release())
{
    // The unique_ptr gave up ownership in the initialiser, so from here the QObject parent is what
    // deletes the client.
    if (m_localDaemon)
        m_localDaemon->setParent(this);
    // The models are made once and later only refilled, which is what lets their properties be
    // CONSTANT.
    for (auto &column : m_columns)
        column = new BoardCardListModel(this);
    m_timeline = new TaskTimelineModel(this);
    // A failure already shown is worded again in the new language.
    LanguageManager::follow(this, [this] {
        // The stored state does not change here; the signal makes bindings read it again, and the
        // text is worded on that read.
        if (m_loadState.isFailed())
            Q_EMIT loadStateChanged();
        if (!m_actionOutcome.isNone())
            Q_EMIT actionOutcomeChanged();
    });
}

MacTaskBoardStore::~MacTaskBoardStore() = default;

// --- state --------------------------------------------------------------------

void MacTaskBoardStore::setTasks(QList<RelayTaskItem> tasks)
{
    // The order matters: publishColumns() reads the lists recomputeDerived() builds, and listeners
    // of tasksChanged() must find both up to date. The load state is left alone, so callers set it
    // themselves where the count matters.
    m_tasks = std::move(tasks);
    recomputeDerived();
    publishColumns();
    Q_EMIT tasksChanged();
}

void MacTaskBoardStore::setLoadState(const LoadState &state)
{
    if (m_loadState == state)
        return;
    m_loadState = state;
    Q_EMIT loadStateChanged();
}

void MacTaskBoardStore::setFeedTruncated(bool truncated)
{
    if (m_feedTruncated == truncated)
        return;
    m_feedTruncated = truncated;
    Q_EMIT feedTruncatedChanged();
}

void MacTaskBoardStore::setLocalOnly(bool localOnly)
{
    if (m_isLocalOnly == localOnly)
        return;
    m_isLocalOnly = localOnly;
    // The cards' offersVerify depends on m_isLocalOnly, so they are rebuilt even though no task
    // changed.
    publishColumns();
    Q_EMIT isLocalOnlyChanged();
}

void MacTaskBoardStore::setActionOutcome(const ActionOutcome &outcome)
{
    if (m_actionOutcome == outcome)
        return;
    m_actionOutcome = outcome;
    Q_EMIT actionOutcomeChanged();
}

void MacTaskBoardStore::clearActionOutcome()
{
    setActionOutcome({});
}

void MacTaskBoardStore::recomputeDerived()
{
    m_spotlight = RelayTaskTree::group(m_tasks, RelayTaskStatus::WorkerDone);
    m_inProgress = RelayTaskTree::group(m_tasks, RelayTaskStatus::InProgress);
    m_newTasks = RelayTaskTree::group(m_tasks, RelayTaskStatus::New);
    m_verified = RelayTaskTree::group(m_tasks, RelayTaskStatus::Verified);
    m_needsFix = RelayTaskTree::group(m_tasks, RelayTaskStatus::NeedsFix);
    // The To Do column holds two statuses: new tasks come first, then those sent back, each part
    // in the order group() gave it.
    m_toDo = m_newTasks + m_needsFix;

    m_childrenByParent.clear();
    m_childrenNeedingReview.clear();
    m_rollup.clear();
    m_topLevelCount = 0;
    for (const RelayTaskItem &task : std::as_const(m_tasks)) {
        if (!task.parentId) {
            ++m_topLevelCount;
            continue;
        }
        // A child is filed under its parent's id even if that parent is not in the list. With
        // three children of which two are WorkerDone, the parent's review count becomes 2; a
        // parent with none gets no entry, which readers take as 0.
        m_childrenByParent[*task.parentId].append(task);
        if (task.status == RelayTaskStatus::WorkerDone)
            ++m_childrenNeedingReview[*task.parentId];
    }
    for (auto &children : m_childrenByParent)
        RelayTaskTree::sortChildren(children);
    for (const RelayTaskItem &task : std::as_const(m_tasks)) {
        // A parent counts as one when the relay sent a roll-up with it, even if none of its
        // children were loaded. This needs m_childrenByParent complete, hence the second pass.
        if (task.isTopLevel() && (task.rollup || m_childrenByParent.contains(task.id)))
            m_rollup.insert(task.id, RelayTaskTree::rollupCounts(task, m_tasks));
    }
}

void MacTaskBoardStore::publishColumns()
{
    // The position in this array is the column number: it must agree with the BoardColumn values
    // compared below and with the m_columns indexes the header's getters use.
    const QList<RelayTaskItem> *lists[4] = {&m_toDo, &m_inProgress, &m_spotlight, &m_verified};
    for (int column = 0; column < 4; ++column) {
        QList<BoardCardListModel::Card> cards;
        cards.reserve(lists[column]->size());
        for (const RelayTaskItem &task : *lists[column]) {
            BoardCardListModel::Card card;
            card.task = task;
            card.isParent = task.rollup.has_value() || m_childrenByParent.contains(task.id);
            // A task without an entry gets the default pair, 0 and 0, and likewise a review count
            // of 0.
            card.rollup = m_rollup.value(task.id);
            card.reviewCount = m_childrenNeedingReview.value(task.id);
            card.paneIsLocal = task.workingPane && isLocalPane(*task.workingPane);
            // A parent is judged by its effective status in whichever column it stands, while a
            // task without children must be WorkerDone itself and stand in the review column. The
            // local file is read-only, so nothing there offers it.
            card.offersVerify = !m_isLocalOnly
                && (card.isParent ? task.effectiveStatus() == RelayTaskStatus::WorkerDone
                                  : BoardColumn(column) == BoardColumn::NeedsReview && task.status == RelayTaskStatus::WorkerDone);
            cards.append(card);
        }
        m_columns[column]->setCards(cards);
    }
}

QHash<QString, QString> MacTaskBoardStore::rollupTextByParent() const
{
    QHash<QString, QString> texts;
    // The iterator's arrow reaches the stored pair, so `first` is the done count and `second` the
    // total.
    for (auto it = m_rollup.cbegin(); it != m_rollup.cend(); ++it)
        texts.insert(it.key(), LanguageManager::text(QStringLiteral("taskboard.card.rollup"),
                                                     {qlonglong(it->first), qlonglong(it->second)}));
    return texts;
}

QString MacTaskBoardStore::kanbanSignature() const
{
    QStringList parts;
    for (const RelayTaskItem &task : m_tasks) {
        if (task.isTopLevel())
            parts.append(task.id + QLatin1Char(':') + wireValue(task.effectiveStatus()));
    }
    return parts.join(QLatin1Char(','));
}

bool MacTaskBoardStore::isLocalPane(const QString &paneId) const
{
    return !paneId.isEmpty() && m_localPanes.contains(paneId);
}

std::optional<RelayTaskItem> MacTaskBoardStore::findTask(const QString &taskId) const
{
    // Returns a copy, so a caller can keep the task across a co_await while m_tasks is replaced.
    for (const RelayTaskItem &task : m_tasks) {
        if (task.id == taskId)
            return task;
    }
    return std::nullopt;
}

BoardTask MacTaskBoardStore::task(const QString &taskId) const
{
    const auto found = findTask(taskId);
    return found ? BoardTask(*found) : BoardTask();
}

double MacTaskBoardStore::kanbanColumnWidth(double availableWidth)
{
    // Must use the same numbers as kanbanNeedsScroll(), or the width and the scroll flag would
    // describe different layouts.
    return KanbanLayout::compute(availableWidth, 4, 12, 220).columnWidth;
}

bool MacTaskBoardStore::kanbanNeedsScroll(double availableWidth)
{
    return KanbanLayout::compute(availableWidth, 4, 12, 220).needsScroll;
}

FooterPlan MacTaskBoardStore::footerPlan(double columnWidth, const QStringList &chipLabels,
                                         const QString &secondaryLabel, const QString &actionLabel)
{
    // An empty label has to become none: compute() would otherwise reserve 25 for a button without
    // text, plus the gap before it.
    const auto orNone = [](const QString &text) { return text.isEmpty() ? std::nullopt : std::optional(text); };
    return FooterPlan::compute(columnWidth, chipLabels, orNone(secondaryLabel), orNone(actionLabel));
}

std::optional<QString> MacTaskBoardStore::storedAccountToken() const
{
    return m_client.tokenStore()->read();
}

// --- loading ------------------------------------------------------------------

void MacTaskBoardStore::load()
{
    // The returned task is dropped on purpose: a QCoro coroutine starts at once and runs on
    // without its Task object.
    loadAsync();
}

QCoro::Task<> MacTaskBoardStore::refreshLocalPanes()
{
    if (!m_localDaemon)
        co_return;
    // The store may be destroyed while the listing is awaited, so `self` is checked before any
    // member is touched again.
    QPointer<MacTaskBoardStore> self(this);
    QSet<QString> panes;
    try {
        auto listing = m_localDaemon->listPanes();
        const std::vector<PaneEntry> entries = co_await listing;
        for (const PaneEntry &pane : entries)
            panes.insert(pane.paneId);
    } catch (...) {
        // No daemon here: no pane of this computer can be offered.
    }
    // After a failed listing `panes` is empty, which takes back panes offered earlier. An
    // unchanged set ends here and spares the models a refill.
    if (!self || panes == m_localPanes)
        co_return;
    m_localPanes = panes;
    publishColumns();
}

QCoro::Task<> MacTaskBoardStore::loadAsync()
{
    QPointer<MacTaskBoardStore> self(this);
    // Taking a new number makes the replies of all loads still running stale.
    const quint64 generation = ++m_loadGeneration;
    // Not awaited, so a slow daemon does not hold up the tasks; it publishes the columns itself
    // when the panes changed.
    refreshLocalPanes();

    if (!m_client.isAuthenticated()) {
        // Signed out: this computer's own task file, read off the GUI thread
        // on the outside-file reader's pool (a pipe or a hung file system
        // there never takes a thread the app needs).
        const bool wasLocal = m_isLocalOnly;
        m_shownAccountToken.reset();
        if (!wasLocal && !m_tasks.isEmpty()) {
            // The account's tasks go at once: the board is this computer's now.
            setLocalOnly(true);
            setTasks({});
            setLoadState(LoadState::loading());
        }
        const LocalTaskFile::Reading local = co_await LocalTaskFile::readAsync();
        // `self` is tested first, since reading m_loadGeneration already touches the store. A load
        // overtaken by a newer one leaves without changing anything.
        if (!self || generation != m_loadGeneration)
            co_return;
        setLocalOnly(true);
        if (local.unreadable) {
            // A tool may be halfway through saving it: the tasks last read
            // from it stay, and the board says the file could not be read.
            if (wasLocal && !m_tasks.isEmpty()) {
                const ActionOutcome warning = ActionOutcome::failed(QStringLiteral("taskboard.error.local_file_unreadable_kept"));
                // Remembered beside the banner, so that the next successful load can tell this
                // warning from an action's failure.
                m_refreshWarning = warning;
                setActionOutcome(warning);
            } else {
                setTasks({});
                setLoadState(LoadState::failed(QStringLiteral("taskboard.error.local_file_unreadable")));
            }
            co_return;
        }
        setTasks(local.tasks);
        setLoadState(LoadState::forCount(local.tasks.size()));
        clearRefreshWarningAfterSuccess();
        co_return;
    }

    setLocalOnly(false);
    // Kept to compare with the stored token after the request, when another account may have
    // signed in.
    const std::optional<QString> tokenBefore = storedAccountToken();
    // The loading state is set only for an empty board; a refresh leaves the tasks shown in place
    // while it runs.
    if (!m_loadState.isLoading() && m_tasks.isEmpty())
        setLoadState(LoadState::loading());

    // This copy lives in the coroutine frame, so the request does not depend on m_client if the
    // store goes away meanwhile. The truncation flag is read from the same copy afterwards.
    const RelayClient client = m_client;
    QList<RelayTaskItem> fetched;
    std::exception_ptr failure;
    try {
        auto fetching = client.fetchTasks();
        fetched = co_await fetching;
    } catch (...) {
        // The exception is carried out of the handler because C++ allows no co_await inside a
        // catch block, and the sign-out path below awaits a new load.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // The account changed while the request ran: the reply is not this board's.
    if (storedAccountToken() != tokenBefore)
        co_return;
    // A newer load, or an action, started meanwhile: this reply may predate it.
    if (generation != m_loadGeneration)
        co_return;

    if (!failure) {
        QList<RelayTaskItem> shown;
        for (RelayTaskItem &task : fetched) {
            if (task.taskType == RelayTaskType::Work && !task.parentId)
                continue;  // a work item shows under its parent only
            shown.append(std::move(task));
        }
        // Set together with the tasks, so that accountChanged() compares against the account whose
        // tasks are really on the board.
        m_shownAccountToken = tokenBefore;
        setTasks(std::move(shown));
        setFeedTruncated(client.lastTasksFeedTruncated());
        setLoadState(LoadState::forCount(m_tasks.size()));
        clearRefreshWarningAfterSuccess();
        co_return;
    }

    const RelayFailure refused = RelayFailure::from(failure);
    if (refused.isExpiredSignIn() && tokenBefore) {
        // Directly connected slots run inside this emit and may sign the account out or delete the
        // store, hence both checks that follow. If an account is still signed in afterwards, the
        // failure is reported as an ordinary refresh failure.
        Q_EMIT authExpired();
        if (!self)
            co_return;
        // The app signed the account out: the board shows this computer's
        // tasks at once, and says why (no refresh failed that the user asked for).
        if (!m_client.isAuthenticated()) {
            setActionOutcome(ActionOutcome::failed(QStringLiteral("taskboard.error.session_ended")));
            // A slot of authExpired() may already have started a load, for example through
            // accountChanged(). That raised the generation, and a second load is then not needed.
            if (generation == m_loadGeneration)
                co_await loadAsync();
            co_return;
        }
    }
    recordRefreshFailure(refused);
}

void MacTaskBoardStore::recordRefreshFailure(const RelayFailure &failure)
{
    // With tasks on the board the failure becomes a banner above them; a failed load state is kept
    // for the board that has nothing to show.
    if (!m_tasks.isEmpty()) {
        const ActionOutcome warning = ActionOutcome::failed(failure.during(QStringLiteral("taskboard.error.refresh_failed")));
        m_refreshWarning = warning;
        setActionOutcome(warning);
        return;
    }
    setLoadState(LoadState::failed(failure));
}

void MacTaskBoardStore::clearRefreshWarningAfterSuccess()
{
    if (!m_refreshWarning)
        return;
    // The banner is cleared only while it still shows the refresh warning. If a failed move has
    // replaced it since, that message stays, and just the remembered warning is dropped.
    if (m_actionOutcome == *m_refreshWarning)
        setActionOutcome({});
    m_refreshWarning.reset();
}

void MacTaskBoardStore::accountChanged()
{
    // Signed out with the local file on the board, both sides are none and no load starts.
    if (storedAccountToken() != m_shownAccountToken)
        load();
}

// --- actions ------------------------------------------------------------------

void MacTaskBoardStore::applyOptimistic(const QString &taskId, RelayTaskStatus status)
{
    for (qsizetype i = 0; i < m_tasks.size(); ++i) {
        if (m_tasks.at(i).id != taskId)
            continue;
        // The change goes through setTasks() so that columns, roll-ups and review counts follow it
        // at once. An id that is not on the board changes nothing and sends no signal.
        QList<RelayTaskItem> changed = m_tasks;
        changed[i].status = status;
        setTasks(std::move(changed));
        return;
    }
}

QCoro::Task<bool> MacTaskBoardStore::handleDrag(QString taskId, BoardColumn to)
{
    if (m_isLocalOnly)
        co_return false;
    const auto task = findTask(taskId);
    if (!task)
        co_return false;
    // The card's column comes from the effective status, which for a parent can differ from its
    // own. The task is a local copy, so it stays valid while the action below replaces the list.
    const BoardDragOutcome outcome =
        BoardDragOutcome::decide(boardColumnFor(task->effectiveStatus()), to, task->hasChildren());
    switch (outcome.kind) {
    case BoardDragOutcome::Kind::Verify:
        // A request that fails is reported through actionOutcome, not through the returned value.
        co_await verify(*task);
        co_return true;
    case BoardDragOutcome::Kind::Advance:
        co_await advance(*task, outcome.status);
        co_return true;
    case BoardDragOutcome::Kind::BlockedNotAdjacent:
    case BoardDragOutcome::Kind::BlockedHasChildren:
        break;
    }
    co_return false;
}

// Sends one change to the relay, says when it failed, and reloads the board
// either way (the optimistic state is replaced by the relay's).
QCoro::Task<> MacTaskBoardStore::sendThenReload(QCoro::Task<> sending, const char *failureKey)
{
    // `sending` is already under way when it arrives here. `failureKey` is kept as a bare pointer
    // across the co_await, so callers must pass a string that outlives the request, as the
    // literals below do.
    QPointer<MacTaskBoardStore> self(this);
    bool failed = false;
    try {
        co_await std::move(sending);
    } catch (...) {
        failed = true;
    }
    if (!self)
        co_return;
    // Set before the reload and not lost by it: a successful load clears the refresh warning
    // alone.
    if (failed)
        setActionOutcome(ActionOutcome::failed(QString::fromLatin1(failureKey)));
    co_await loadAsync();
}

bool MacTaskBoardStore::beginAction(const QString &taskId)
{
    if (m_acting.contains(taskId))
        return false;
    m_acting.insert(taskId);
    // A load already in flight may carry the state from before this action; raising the number
    // makes it drop its reply. Each call that returned true needs an endAction(), or the task
    // would refuse further actions.
    ++m_loadGeneration;
    return true;
}

void MacTaskBoardStore::endAction(const QString &taskId)
{
    m_acting.remove(taskId);
}

QCoro::Task<> MacTaskBoardStore::advance(RelayTaskItem task, RelayTaskStatus status)
{
    // No check for the local file is needed here, because handleDrag(), the one caller, has
    // already refused it.
    if (!beginAction(task.id))
        co_return;
    QPointer<MacTaskBoardStore> self(this);
    applyOptimistic(task.id, status);
    const RelayClient client = m_client;
    co_await sendThenReload(client.advanceTaskStatus(task.id, wireValue(status)), "taskboard.error.move_failed");
    // Released after the reload, so the next action on this task starts from what the reload left
    // on the board.
    if (self)
        endAction(task.id);
}

QCoro::Task<> MacTaskBoardStore::verify(RelayTaskItem task)
{
    if (m_isLocalOnly || !beginAction(task.id))
        co_return;
    QPointer<MacTaskBoardStore> self(this);
    applyOptimistic(task.id, RelayTaskStatus::Verified);
    // children() returns a copy, which the loop needs: each applyOptimistic() rebuilds
    // m_childrenByParent. A parent with three children rebuilds the board four times.
    for (const RelayTaskItem &child : children(task.id))
        applyOptimistic(child.id, RelayTaskStatus::Verified);
    const RelayClient client = m_client;
    co_await sendThenReload(client.verifyTask(task.id), "taskboard.error.verify_failed");
    if (self)
        endAction(task.id);
}

QCoro::Task<> MacTaskBoardStore::reopen(RelayTaskItem task, std::optional<QString> note,
                                        QList<RelayImageAttachment> images)
{
    if (m_isLocalOnly || !beginAction(task.id))
        co_return;
    QPointer<MacTaskBoardStore> self(this);
    // The children keep their status until the reload brings the relay's.
    applyOptimistic(task.id, RelayTaskStatus::NeedsFix);
    const RelayClient client = m_client;
    co_await sendThenReload(client.reopenTask(task.id, note, images), "taskboard.error.reopen_failed");
    if (self)
        endAction(task.id);
}

QCoro::Task<> MacTaskBoardStore::remove(RelayTaskItem task)
{
    if (m_isLocalOnly || !beginAction(task.id))
        co_return;
    QPointer<MacTaskBoardStore> self(this);
    // The list as it was, to be put back if the relay refuses.
    const QList<RelayTaskItem> before = m_tasks;
    QList<RelayTaskItem> remaining;
    for (const RelayTaskItem &item : before) {
        // Drops the task and its direct children. `parentId` is optional, and none never equals an
        // id, so other top-level tasks stay.
        if (item.id != task.id && item.parentId != task.id)
            remaining.append(item);
    }
    setTasks(remaining);
    // setTasks() does not touch the load state, so removing the last task has to set it here.
    if (remaining.isEmpty())
        setLoadState(LoadState::empty());
    const RelayClient client = m_client;
    // Sent here and not through sendThenReload(), which could neither tell a 404 from other
    // failures nor restore the list.
    bool failed = false;
    try {
        auto sending = client.deleteTask(task.id);
        co_await sending;
    } catch (...) {
        // A task the relay no longer has (deleted elsewhere) is gone, as the
        // user wanted: nothing to put back or to say.
        failed = !RelayFailure::from(std::current_exception()).isStatus(404);
    }
    if (!self)
        co_return;
    if (failed) {
        // Put back before the reload, so the list holds the task again even if that reload fails
        // too.
        setTasks(before);
        setActionOutcome(ActionOutcome::failed(QStringLiteral("taskboard.error.delete_failed")));
    }
    co_await loadAsync();
    if (self)
        endAction(task.id);
}

void MacTaskBoardStore::verifyTask(const QString &taskId)
{
    const auto found = findTask(taskId);
    if (!found)
        return;
    QPointer<MacTaskBoardStore> self(this);
    // The lambda captures nothing and takes parameters instead: they are copied into the coroutine
    // frame, whereas captures would die with the lambda object at the end of this statement.
    [](QPointer<MacTaskBoardStore> store, RelayTaskItem task) -> QCoro::Task<> {
        co_await store->verify(task);
        if (store)
            Q_EMIT store->actionFinished(task.id);
    }(self, *found);
}

void MacTaskBoardStore::deleteTask(const QString &taskId)
{
    const auto found = findTask(taskId);
    if (!found)
        return;
    QPointer<MacTaskBoardStore> self(this);
    // As in verifyTask(), the store and the task travel as parameters so that they live as long as
    // the coroutine.
    [](QPointer<MacTaskBoardStore> store, RelayTaskItem task) -> QCoro::Task<> {
        co_await store->remove(task);
        if (store)
            Q_EMIT store->actionFinished(task.id);
    }(self, *found);
}

void MacTaskBoardStore::reopenTask(const QString &taskId, const std::optional<QString> &note,
                                   const QList<RelayImageAttachment> &images)
{
    const auto found = findTask(taskId);
    if (!found)
        return;
    QPointer<MacTaskBoardStore> self(this);
    // Note and images are copied into the frame as well, since the caller's references may be gone
    // before the request ends.
    [](QPointer<MacTaskBoardStore> store, RelayTaskItem task, std::optional<QString> note,
       QList<RelayImageAttachment> images) -> QCoro::Task<> {
        co_await store->reopen(task, std::move(note), std::move(images));
        if (store)
            Q_EMIT store->actionFinished(task.id);
    }(self, *found, note, images);
}

// --- timeline and images ------------------------------------------------------

QCoro::Task<QList<TaskTimelineEntry>> MacTaskBoardStore::loadTimeline(QString taskId)
{
    // Nothing of the store is touched after the requests: it may be gone by then.
    QList<RelayTaskItem> candidates = children(taskId);
    QList<RelayTaskEvent> events;
    if (!m_isLocalOnly) {
        // Both asked at once; either failing counts as nothing.
        auto eventsLoading = taskEventsOrNone(m_client, taskId);
        // Both coroutines run from the moment they are called, so awaiting them one after the
        // other costs about the slower of the two, not their sum.
        auto detailLoading = taskDetailOrNone(m_client, taskId);
        events = co_await eventsLoading;
        const QList<RelayTaskItem> detail = co_await detailLoading;
        for (const RelayTaskItem &item : detail) {
            // The reply can hold other items than children, such as the task itself, so the parent
            // is checked.
            if (item.parentId == taskId)
                candidates.append(item);
        }
    }
    // One line per child; the detail reply's version wins.
    QList<RelayTaskItem> unique;
    // Maps a child's id to its row in `unique`. With A and B from the board and a newer B and C
    // from the reply, B is replaced in row 1 and C becomes row 2: the order of first sight is
    // kept.
    QHash<QString, qsizetype> rowOf;
    for (const RelayTaskItem &child : std::as_const(candidates)) {
        if (const auto row = rowOf.constFind(child.id); row != rowOf.constEnd()) {
            unique[*row] = child;
            continue;
        }
        rowOf.insert(child.id, unique.size());
        unique.append(child);
    }
    co_return TaskTimeline::merge(events, unique);
}

void MacTaskBoardStore::showTimeline(const QString &taskId)
{
    // Emptied at once, so the previous task's entries do not stand under the new one while it
    // loads. Asking for A and then B makes A's number stale, and its late reply is dropped.
    const quint64 generation = ++m_timelineGeneration;
    m_timeline->clear();
    QPointer<MacTaskBoardStore> self(this);
    [](QPointer<MacTaskBoardStore> store, QString taskId, quint64 generation) -> QCoro::Task<> {
        const QList<TaskTimelineEntry> entries = co_await store->loadTimeline(taskId);
        if (store && store->m_timelineGeneration == generation)
            store->m_timeline->setEntries(taskId, entries);
    }(self, taskId, generation);
}

QCoro::Task<std::optional<QByteArray>> MacTaskBoardStore::fetchImage(QString taskId, QString path)
{
    // Signed out, nothing goes to the relay: the image shows as unavailable.
    if (m_isLocalOnly)
        co_return std::nullopt;
    // The request runs on this copy, and no member is used after it, so the store may be gone by
    // the time it ends.
    const RelayClient client = m_client;
    try {
        auto fetching = client.fetchImageData(taskId, path);
        co_return co_await fetching;
    } catch (...) {
        co_return std::nullopt;
    }
}
