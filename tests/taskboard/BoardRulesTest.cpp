// The board's pure rules: which column a task is in, what a drop does, how
// wide the columns are, the cards of a column and their order, a parent's
// roll-up, the change key of the columns and a task's timeline order.
#include "support/TestMain.h"

#include <RelayClientCore/BoardColumn.h>
#include <RelayClientCore/BoardDragOutcome.h>
#include <RelayClientCore/KanbanLayout.h>
#include <RelayClientCore/RelayTaskTree.h>
#include <RelayClientCore/TaskTimeline.h>

#include <QTest>

namespace {

// Builds a task with just the fields the board rules read. createdAt stays unset, so a test that
// depends on it sets it on the result; with no parentId the task is top-level.
RelayTaskItem boardRulesTask(const QString &id, RelayTaskStatus status, const QString &updatedAt = {},
                             const std::optional<QString> &parentId = std::nullopt)
{
    RelayTaskItem task;
    task.id = id;
    task.status = status;
    task.updatedAt = updatedAt;
    task.parentId = parentId;
    return task;
}

// Keeps the order of the list, so one comparison checks both which tasks were picked and how they
// were sorted.
QStringList boardRulesIds(const QList<RelayTaskItem> &tasks)
{
    QStringList ids;
    for (const RelayTaskItem &task : tasks)
        ids << task.id;
    return ids;
}

} // namespace

using Outcome = BoardDragOutcome;
using Column = BoardColumn;
using Status = RelayTaskStatus;

// Tests of plain values, with no shared fixture. Qt Test calls a slot ending in _data first and
// then runs its partner once per row. Because Q_OBJECT stands in a .cpp file, the .moc include at
// the end is required.
class BoardRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void columnsOfStatuses()
    {
        QCOMPARE(boardColumnFor(Status::New), Column::ToDo);
        // To Do holds two statuses, so a column does not tell the status: a sent-back task shares
        // it with a new one.
        QCOMPARE(boardColumnFor(Status::NeedsFix), Column::ToDo);
        QCOMPARE(boardColumnFor(Status::InProgress), Column::InProgress);
        QCOMPARE(boardColumnFor(Status::WorkerDone), Column::NeedsReview);
        QCOMPARE(boardColumnFor(Status::Verified), Column::Done);
        QCOMPARE(boardColumnFromRaw(3), std::optional(Column::Done));
        // 4 and -1 lie just outside the raw range 0 to 3; such a value gives no column rather than
        // the nearest one.
        QCOMPARE(boardColumnFromRaw(4), std::nullopt);
        QCOMPARE(boardColumnFromRaw(-1), std::nullopt);
    }

    // Every pair of columns, with and without a roll-up.
    void dropOutcomes_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<bool>("hasChildren");
        QTest::addColumn<Outcome>("outcome");
        const Outcome blocked = Outcome::blockedNotAdjacent();
        // Indexed [from][to] by raw column value. Only neighbours are open: 1 to 0 sets New, never
        // NeedsFix, and 2 to 3 is a verify instead of a status change, while 3 to 2 goes back to
        // WorkerDone.
        const Outcome table[4][4] = {
            {blocked, Outcome::advance(Status::InProgress), blocked, blocked},
            {Outcome::advance(Status::New), blocked, Outcome::advance(Status::WorkerDone), blocked},
            {blocked, Outcome::advance(Status::InProgress), blocked, Outcome::verify()},
            {blocked, blocked, Outcome::advance(Status::WorkerDone), blocked},
        };
        for (int from = 0; from < 4; ++from) {
            for (int to = 0; to < 4; ++to) {
                QTest::addRow("%d to %d", from, to) << from << to << false << table[from][to];
                // Distance is judged before children: a parent dropped from 0 to 2 is reported as
                // not adjacent, and only a move that would otherwise be allowed, such as 0 to 1,
                // is reported as blocked by its children.
                const Outcome parent = boardColumnsAdjacent(Column(from), Column(to)) ? Outcome::blockedHasChildren() : blocked;
                QTest::addRow("parent %d to %d", from, to) << from << to << true << parent;
            }
        }
    }
    void dropOutcomes()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(bool, hasChildren);
        QFETCH(Outcome, outcome);
        QCOMPARE(Outcome::decide(Column(from), Column(to), hasChildren), outcome);
    }

    void columnLayout_data()
    {
        // Widths are written as 914.0 and not 914 because the type of a row value must match its
        // column's type.
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("columnWidth");
        QTest::addColumn<bool>("scrolls");
        // Four columns 12 apart, at least 220: the share is (W - 36) / 4.
        QTest::newRow("0.4 short: the minimum, no scrolling") << 914.4 << 4 << 220.0 << false;
        // The shortfall is per column: (913.6 - 36) / 4 = 219.4, which is 0.6 under the minimum
        // and scrolls. The row before gives 219.6, only 0.4 under, and is tolerated.
        QTest::newRow("0.6 short: the minimum, scrolling") << 913.6 << 4 << 220.0 << true;
        QTest::newRow("exactly the minimum") << 916.0 << 4 << 220.0 << false;
        QTest::newRow("913 scrolls") << 913.0 << 4 << 220.0 << true;
        // The edge of the tolerance: (914 - 36) / 4 = 219.5, exactly half under, still does not
        // scroll, while 913 gives 219.25 and does. The column is 220 wide in both cases.
        QTest::newRow("914 does not") << 914.0 << 4 << 220.0 << false;
        QTest::newRow("1000 shares") << 1000.0 << 4 << 241.0 << false;
        // A count of 0 is taken as 1, which avoids a division by zero; one column has no gaps, so
        // it gets the whole 500.
        QTest::newRow("no columns count as one") << 500.0 << 0 << 500.0 << false;
    }
    void columnLayout()
    {
        QFETCH(double, width);
        QFETCH(int, count);
        QFETCH(double, columnWidth);
        QFETCH(bool, scrolls);
        const KanbanLayout layout = KanbanLayout::compute(width, count, 12, 220);
        QCOMPARE(layout.columnWidth, columnWidth);
        QCOMPARE(layout.needsScroll, scrolls);
    }

    // A column holds top-level tasks of its effective status: high priority
    // first (exactly "high"), then the most recently updated.
    void columnOrder()
    {
        RelayTaskItem oldHigh = boardRulesTask(QStringLiteral("old-high"), Status::New, QStringLiteral("2024-01-01T00:00:00Z"));
        oldHigh.priority = QStringLiteral("high");
        RelayTaskItem capital = boardRulesTask(QStringLiteral("capital"), Status::New, QStringLiteral("2024-01-05T00:00:00Z"));
        capital.priority = QStringLiteral("High");
        const RelayTaskItem recent = boardRulesTask(QStringLiteral("recent"), Status::New, QStringLiteral("2024-01-09T00:00:00Z"));
        RelayTaskItem rolledUp = boardRulesTask(QStringLiteral("parent"), Status::InProgress, QStringLiteral("2024-01-03T00:00:00Z"));
        // The roll-up disagrees with the task's own InProgress on purpose, to show which of the
        // two places the card.
        rolledUp.rollup = RelayTaskRollup{Status::WorkerDone, 1, 2};
        // It is New and the most recently updated, so it would show up in the New group if
        // children were not left out.
        const RelayTaskItem child = boardRulesTask(QStringLiteral("child"), Status::New, QStringLiteral("2024-02-01T00:00:00Z"),
                                                   QStringLiteral("parent"));
        const QList<RelayTaskItem> tasks{capital, oldHigh, child, recent, rolledUp};
        // "old-high" leads despite the oldest date. "High" earns no priority, so "capital" is
        // sorted by date alone and falls behind "recent".
        QCOMPARE(boardRulesIds(RelayTaskTree::group(tasks, Status::New)), (QStringList{"old-high", "recent", "capital"}));
        QCOMPARE(boardRulesIds(RelayTaskTree::group(tasks, Status::WorkerDone)), QStringList{"parent"});
        // The parent is listed once, under its roll-up status, and not a second time under its
        // own.
        QVERIFY(RelayTaskTree::group(tasks, Status::InProgress).isEmpty());
        // Only children: no cards at all.
        QVERIFY(RelayTaskTree::topLevel({child}).isEmpty());
    }

    void childrenAndRollups()
    {
        const QString at = QStringLiteral("2024-01-01T00:00:00Z");
        RelayTaskItem b = boardRulesTask(QStringLiteral("b"), Status::WorkerDone, QStringLiteral("2024-01-02T00:00:00Z"), QStringLiteral("p"));
        RelayTaskItem a = boardRulesTask(QStringLiteral("a"), Status::New, QStringLiteral("2024-01-02T00:00:00Z"), QStringLiteral("p"));
        RelayTaskItem c = boardRulesTask(QStringLiteral("c"), Status::Verified, QStringLiteral("2024-01-01T00:00:00Z"), QStringLiteral("p"));
        for (RelayTaskItem *child : {&a, &b, &c})
            child->createdAt = at;
        const RelayTaskItem parent = boardRulesTask(QStringLiteral("p"), Status::InProgress);
        const QList<RelayTaskItem> tasks{parent, b, a, c};
        // All three share createdAt, so other fields decide: c has the earlier updatedAt, then a
        // and b tie and follow their ids although b was passed first. Older comes first here, the
        // reverse of a column.
        QCOMPARE(boardRulesIds(RelayTaskTree::children(QStringLiteral("p"), tasks)), (QStringList{"c", "a", "b"}));
        QCOMPARE(RelayTaskTree::childrenNeedingReview(QStringLiteral("p"), tasks), 1);
        // Without a roll-up the children in the list are counted. WorkerDone counts as done along
        // with Verified, so b and c make 2 of 3.
        QCOMPARE(RelayTaskTree::rollupText(parent, tasks), QStringLiteral("2/3 done"));

        RelayTaskItem rolled = parent;
        // A roll-up on the task wins over counting: the same list would give 2/3.
        rolled.rollup = RelayTaskRollup{Status::InProgress, 3, 4};
        QCOMPARE(RelayTaskTree::rollupText(rolled, tasks), QStringLiteral("3/4 done"));
        // A total of zero still yields a text, not an empty string.
        rolled.rollup = RelayTaskRollup{Status::InProgress, 0, 0};
        QCOMPARE(RelayTaskTree::rollupText(rolled, {rolled}), QStringLiteral("0/0 done"));
    }

    // Events and children by time text; at one instant a child comes first;
    // a child without a time comes before everything.
    void timelineOrder()
    {
        RelayTaskEvent created;
        created.id = QStringLiteral("1");
        created.createdAt = QStringLiteral("2024-05-01T10:00:00Z");
        RelayTaskEvent note;
        note.id = QStringLiteral("2");
        note.createdAt = QStringLiteral("2024-05-01T11:00:00Z");
        // Shares the id "1" with an event; the "child:" and "ev:" prefixes keep the entry ids
        // distinct.
        RelayTaskItem sameTime = boardRulesTask(QStringLiteral("1"), Status::WorkerDone);
        sameTime.createdAt = created.createdAt;
        const RelayTaskItem untimed = boardRulesTask(QStringLiteral("u"), Status::New);
        QStringList order;
        for (const TaskTimelineEntry &entry : TaskTimeline::merge({note, created}, {sameTime, untimed}))
            order << entry.id();
        QCOMPARE(order, (QStringList{"child:u", "child:1", "ev:1", "ev:2"}));
    }
};

VORLIX_TEST_MAIN_CORE(BoardRulesTest)
#include "BoardRulesTest.moc"
