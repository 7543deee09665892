#pragma once

#include "BoardCardListModel.h"
#include "BoardTask.h"
#include "FooterPlan.h"
#include "TaskTimelineModel.h"

#include <Foundation/ActionOutcome.h>
#include <Foundation/RelayFailure.h>
#include <ControlPlaneCore/ControlPlaneClient.h>
#include <RelayClientCore/BoardColumn.h>
#include <RelayClientCore/RelayClient.h>
#include <RelayClientCore/RelayImageAttachment.h>
#include <RelayClientCore/RelayTaskItem.h>
#include <RelayClientCore/TaskTimelineEntry.h>
#include <Foundation/LoadState.h>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <memory>
#include <optional>

// The store behind the agent teams' task board. Signed in, it loads the
// account's active tasks from the relay; signed out, the local task file,
// read-only (no request then goes to the relay). It derives the four columns
// and each parent's children and roll-up after every change. A dropped card,
// a verify, a send-back and a delete change the local list first, then ask
// the relay, then always reload, so the relay's answer has the last word;
// one action per task runs at a time, and a load begun before an action
// never undoes it; a delete of a task the relay no longer has counts as done.
// When the app signs the account out (the relay refused its token during a
// load) or the account changes, the board shows what is signed in now at
// once: the account's tasks never stay under this computer's name.
// Failures reach the page through the load state, or the banner's
// `actionOutcome`, worded when shown. The working pane of a task is offered to the user only
// when it is one of this computer's panes (the local daemon's roster, read
// with every load). Main thread only.
class MacTaskBoardStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made for its page by TaskBoardPages")
    Q_PROPERTY(LoadState loadState READ loadState NOTIFY loadStateChanged)
    Q_PROPERTY(bool feedTruncated READ feedTruncated NOTIFY feedTruncatedChanged)
    Q_PROPERTY(bool isLocalOnly READ isLocalOnly NOTIFY isLocalOnlyChanged)
    // The banner: an action's failure or the refresh warning; none for no banner.
    Q_PROPERTY(ActionOutcome actionOutcome READ actionOutcome NOTIFY actionOutcomeChanged)
    Q_PROPERTY(int taskCount READ taskCount NOTIFY tasksChanged)
    Q_PROPERTY(int topLevelCount READ topLevelCount NOTIFY tasksChanged)
    Q_PROPERTY(int inProgressCount READ inProgressCount NOTIFY tasksChanged)
    Q_PROPERTY(int verifiedCount READ verifiedCount NOTIFY tasksChanged)
    Q_PROPERTY(QString kanbanSignature READ kanbanSignature NOTIFY tasksChanged)
    Q_PROPERTY(BoardCardListModel *toDoCards READ toDoCards CONSTANT)
    Q_PROPERTY(BoardCardListModel *inProgressCards READ inProgressCards CONSTANT)
    Q_PROPERTY(BoardCardListModel *needsReviewCards READ needsReviewCards CONSTANT)
    Q_PROPERTY(BoardCardListModel *doneCards READ doneCards CONSTANT)
    // The timeline of the task last asked for with showTimeline().
    Q_PROPERTY(TaskTimelineModel *timeline READ timeline CONSTANT)
public:
    // `localDaemon` (may be null: no pane is this computer's) is taken over.
    explicit MacTaskBoardStore(RelayClient client, std::unique_ptr<ControlPlaneClient> localDaemon = nullptr,
                               QObject *parent = nullptr);
    ~MacTaskBoardStore() override;

    const RelayClient &client() const { return m_client; }
    const QList<RelayTaskItem> &tasks() const { return m_tasks; }
    const LoadState &loadState() const { return m_loadState; }
    bool feedTruncated() const { return m_feedTruncated; }
    bool isLocalOnly() const { return m_isLocalOnly; }
    const ActionOutcome &actionOutcome() const { return m_actionOutcome; }
    int taskCount() const { return int(m_tasks.size()); }
    int topLevelCount() const { return m_topLevelCount; }
    int inProgressCount() const { return int(m_inProgress.size()); }
    int verifiedCount() const { return int(m_verified.size()); }

    // The columns' top-level tasks in display order.
    const QList<RelayTaskItem> &toDo() const { return m_toDo; }
    const QList<RelayTaskItem> &inProgress() const { return m_inProgress; }
    const QList<RelayTaskItem> &spotlight() const { return m_spotlight; }
    const QList<RelayTaskItem> &verified() const { return m_verified; }
    // A parent's loaded children, oldest first.
    QList<RelayTaskItem> children(const QString &parentId) const { return m_childrenByParent.value(parentId); }
    const QHash<QString, int> &childrenNeedingReviewByParent() const { return m_childrenNeedingReview; }
    // Each parent's roll-up ("2/5 done"), worded when read.
    QHash<QString, QString> rollupTextByParent() const;
    // "<id>:<effective status>" of every top-level task in feed order, joined by ",".
    QString kanbanSignature() const;

    BoardCardListModel *toDoCards() const { return m_columns[0]; }
    BoardCardListModel *inProgressCards() const { return m_columns[1]; }
    BoardCardListModel *needsReviewCards() const { return m_columns[2]; }
    BoardCardListModel *doneCards() const { return m_columns[3]; }
    TaskTimelineModel *timeline() const { return m_timeline; }

    // --- operations (none throws; every action ends with a reload) -----------
    QCoro::Task<> loadAsync();
    // True when the drop started an action that has finished; false when it
    // was refused (not next to the card's column, a parent card, no such
    // task, or the board is the local file).
    QCoro::Task<bool> handleDrag(QString taskId, BoardColumn to);
    QCoro::Task<> verify(RelayTaskItem task);
    QCoro::Task<> reopen(RelayTaskItem task, std::optional<QString> note, QList<RelayImageAttachment> images);
    QCoro::Task<> remove(RelayTaskItem task);
    // The task's events and its children's results; failures give empty parts.
    QCoro::Task<QList<TaskTimelineEntry>> loadTimeline(QString taskId);
    // An image of the task `taskId` from the relay (only from that task's own
    // images folder); none when it cannot be had.
    QCoro::Task<std::optional<QByteArray>> fetchImage(QString taskId, QString path);

    // --- for the views ---------------------------------------------------------
    Q_INVOKABLE void load();
    // The account signed in changed (signed out included): a board showing
    // another account's tasks, or this computer's while an account is signed
    // in, loads again at once.
    void accountChanged();
    // The task of that id (invalid when there is none).
    Q_INVOKABLE BoardTask task(const QString &taskId) const;
    // Verify, delete and send back, started for the views: actionFinished()
    // follows once the action and its reload have ended.
    Q_INVOKABLE void verifyTask(const QString &taskId);
    Q_INVOKABLE void deleteTask(const QString &taskId);
    void reopenTask(const QString &taskId, const std::optional<QString> &note, const QList<RelayImageAttachment> &images);
    // Loads a task's timeline into `timeline` (a reply for an earlier ask is dropped).
    Q_INVOKABLE void showTimeline(const QString &taskId);
    Q_INVOKABLE void clearActionOutcome();
    // Whether the pane is one of this computer's panes.
    Q_INVOKABLE bool isLocalPane(const QString &paneId) const;
    // The columns' layout in the width the strip is given: four columns 12
    // apart, each at least 220 wide; the row scrolls when that does not fit.
    Q_INVOKABLE static double kanbanColumnWidth(double availableWidth);
    Q_INVOKABLE static bool kanbanNeedsScroll(double availableWidth);
    // A card footer's fit; "" labels stand for none.
    Q_INVOKABLE static FooterPlan footerPlan(double columnWidth, const QStringList &chipLabels,
                                             const QString &secondaryLabel, const QString &actionLabel);

Q_SIGNALS:
    void loadStateChanged();
    void feedTruncatedChanged();
    void isLocalOnlyChanged();
    void actionOutcomeChanged();
    void tasksChanged();
    // The relay refused the stored account token during a load.
    void authExpired();
    void actionFinished(const QString &taskId);

private:
    void setTasks(QList<RelayTaskItem> tasks);
    void setLoadState(const LoadState &state);
    void setFeedTruncated(bool truncated);
    void setLocalOnly(bool localOnly);
    void setActionOutcome(const ActionOutcome &outcome);
    void recomputeDerived();
    void publishColumns();
    void applyOptimistic(const QString &taskId, RelayTaskStatus status);
    QCoro::Task<> advance(RelayTaskItem task, RelayTaskStatus status);
    QCoro::Task<> sendThenReload(QCoro::Task<> sending, const char *failureKey);
    void recordRefreshFailure(const RelayFailure &failure);
    void clearRefreshWarningAfterSuccess();
    QCoro::Task<> refreshLocalPanes();
    std::optional<QString> storedAccountToken() const;
    std::optional<RelayTaskItem> findTask(const QString &taskId) const;
    // An action on the task starts: false while one runs. Every load begun
    // before it becomes stale, so none undoes its change on the board.
    bool beginAction(const QString &taskId);
    void endAction(const QString &taskId);

    RelayClient m_client;
    ControlPlaneClient *m_localDaemon = nullptr;
    QList<RelayTaskItem> m_tasks;
    LoadState m_loadState;
    bool m_feedTruncated = false;
    bool m_isLocalOnly = false;
    ActionOutcome m_actionOutcome;
    std::optional<ActionOutcome> m_refreshWarning;
    // The account token the tasks shown were loaded with; none for this
    // computer's task file (or before the first load).
    std::optional<QString> m_shownAccountToken;

    QList<RelayTaskItem> m_spotlight;
    QList<RelayTaskItem> m_inProgress;
    QList<RelayTaskItem> m_newTasks;
    QList<RelayTaskItem> m_verified;
    QList<RelayTaskItem> m_needsFix;
    QList<RelayTaskItem> m_toDo;
    QHash<QString, QList<RelayTaskItem>> m_childrenByParent;
    QHash<QString, int> m_childrenNeedingReview;
    // Each parent's roll-up counts: done, total.
    QHash<QString, QPair<int64_t, int64_t>> m_rollup;
    int m_topLevelCount = 0;

    QSet<QString> m_localPanes;
    BoardCardListModel *m_columns[4] = {};
    TaskTimelineModel *m_timeline = nullptr;
    quint64 m_timelineGeneration = 0;
    // Raised by every load and every action: a load applies its reply only
    // while no newer load or action started.
    quint64 m_loadGeneration = 0;
    QSet<QString> m_acting;
};
