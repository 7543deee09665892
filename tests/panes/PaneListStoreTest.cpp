// The roster store: de-duplication by trimmed id, running flags, what every
// apply publishes, the display order and the sidebar's rows, and a list view
// over those rows keeping its pane through a reload.

#include "support/TestMain.h"

#include <Panes/PaneListStore.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>

namespace {

// The id is stored as given and trimmed just for the title, so a padded id still gets a tidy
// label. Panes built with the defaults share window "@1" and the name "api", which puts them in
// one group.
PaneEntry rosterPane(const QString &id, const QString &windowId = QStringLiteral("@1"))
{
    PaneEntry p;
    p.paneId = id;
    p.sessionName = QStringLiteral("work");
    p.windowId = windowId;
    p.windowName = QStringLiteral("api");
    p.zav = QStringLiteral("claude");
    p.paneTitle = QStringLiteral("Task ") + id.trimmed();
    return p;
}

} // namespace

// A roster is handed over whole: apply() replaces the one before, and panes(), groups(),
// orderedPaneIds() and rows() are then read as views of the same result.
class PaneListStoreTest : public QObject {
    Q_OBJECT

private slots:
    void deduplicatesByTrimmedId()
    {
        PaneListStore store;
        PaneEntry padded = rosterPane(QStringLiteral(" %1\n"));
        padded.load = QStringLiteral("heavy");
        // Four entries leave two: "%1" equals the first id once trimmed and loses to it, the id of
        // blanks trims to nothing and is dropped, and "%2" stays. The load sits on the padded
        // entry alone, so the running check below also shows that the first one won.
        store.apply({padded, rosterPane(QStringLiteral("%1")), rosterPane(QStringLiteral(" \t")), rosterPane(QStringLiteral("%2"))});
        QCOMPARE(store.panes().size(), size_t(2));
        QCOMPARE(store.panes().at(0).paneId, QStringLiteral(" %1\n"));  // kept as it came
        // An id that is not "%" and a number sorts after the numeric ones.
        QCOMPARE(store.orderedPaneIds(), (QStringList{"%2", " %1\n"}));
        // Running is decided by the exact id.
        QVERIFY(store.isRunning(QStringLiteral(" %1\n")));
        QVERIFY(!store.isRunning(QStringLiteral("%1")));
        // No id and an id the roster does not hold both count as not running.
        QVERIFY(!store.isRunning(std::nullopt));
        QVERIFY(!store.isRunning(QStringLiteral("%9")));
    }

    void everyApplyPublishesPanesThenGroups()
    {
        PaneListStore store;
        QStringList order;
        connect(&store, &PaneListStore::panesChanged, this, [&] { order << QStringLiteral("panes"); });
        connect(&store, &PaneListStore::groupsChanged, this, [&] { order << QStringLiteral("groups"); });
        const std::vector<PaneEntry> roster{rosterPane(QStringLiteral("%1"))};
        store.apply(roster);
        const QList<PaneGroup> first = store.groups();
        // An identical roster is published again in full: the store does not compare, so listeners
        // must cope with a signal that brings nothing new.
        store.apply(roster);
        QCOMPARE(order, (QStringList{"panes", "groups", "panes", "groups"}));
        QCOMPARE(store.groups(), first);
        // An empty roster is a valid one and clears every view, not just the pane list.
        store.apply({});
        QVERIFY(store.panes().empty());
        QVERIFY(store.groups().isEmpty());
        QVERIFY(store.orderedPaneIds().isEmpty());
        QCOMPARE(store.rows()->rowCount(), 0);
    }

    void displayOrderAndRows()
    {
        PaneEntry manager = rosterPane(QStringLiteral("%9"), QStringLiteral("@2"));
        manager.role = QStringLiteral("manager");
        manager.crewId = QStringLiteral("shop-1");
        manager.crewProject = QStringLiteral("shop");
        manager.load = QStringLiteral("light");
        // The worker has no load, so it is not running. It shares the manager's crew, and both
        // keep the window name "api", so the group title "shop" can only come from the crew
        // project.
        PaneEntry worker = rosterPane(QStringLiteral("%3"), QStringLiteral("@2"));
        worker.crewId = QStringLiteral("shop-1");
        worker.crewProject = QStringLiteral("shop");
        PaneListStore store;
        // Given as %5, %3, %9 and shown as %5, %9, %3: the role outranks the pane number within a
        // team.
        store.apply({rosterPane(QStringLiteral("%5")), worker, manager});
        // "api" sorts before "shop"; within the team the manager comes first.
        QCOMPARE(store.orderedPaneIds(), (QStringList{"%5", "%9", "%3"}));

        PaneRosterModel *rows = store.rows();
        // Two groups and three panes give three rows. Groups have no rows of their own; their
        // title, index and running count are repeated on the rows of their panes.
        QCOMPARE(rows->rowCount(), 3);
        const QModelIndex second = rows->index(1);
        QCOMPARE(rows->data(second, PaneRosterModel::PaneIdRole).toString(), QStringLiteral("%9"));
        QCOMPARE(rows->data(second, PaneRosterModel::GroupTitleRole).toString(), QStringLiteral("shop"));
        // The manager alone counts; a "light" load is enough to be running.
        QCOMPARE(rows->data(second, PaneRosterModel::GroupRunningCountRole).toInt(), 1);
        QCOMPARE(rows->data(second, PaneRosterModel::IsManagerRole).toBool(), true);
        QCOMPARE(rows->data(second, PaneRosterModel::AgentKindLabelRole).toString(), QStringLiteral("Claude"));
        QCOMPARE(rows->data(second, PaneRosterModel::LabelRole).toString(), QStringLiteral("Task %9"));
        QCOMPARE(rows->data(rows->index(0), PaneRosterModel::GroupIndexRole).toInt(), 0);
        QCOMPARE(rows->data(rows->index(2), PaneRosterModel::GroupIndexRole).toInt(), 1);
        // QML delegates bind to roles by these names, so renaming one breaks them without a
        // compile error.
        QVERIFY(rows->roleNames().values().contains("groupTitle"));
    }

    // A roster reload under the pointer (a pane opened in front, the group
    // renamed, panes closed) keeps the list view's current item on the
    // selected pane, and its delegate with it.
    void reloadKeepsTheSelectedPane()
    {
        PaneListStore store;
        store.apply({rosterPane(QStringLiteral("%1")), rosterPane(QStringLiteral("%2")), rosterPane(QStringLiteral("%3"))});
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // The delegate copies its pane id into objectName, which lets the test tell from outside
        // which pane an item shows.
        component.setData("import QtQuick\n"
                          "ListView { width: 100; height: 400; delegate: Item { required property string paneId;"
                          " objectName: paneId; height: 20; width: 100 } }",
                          QUrl());
        std::unique_ptr<QObject> view(component.createWithInitialProperties({{"model", QVariant::fromValue(store.rows())}}));
        QVERIFY2(view, qPrintable(component.errorString()));
        view->setProperty("currentIndex", 1);
        // No window drives the view here, so layout is forced; otherwise the delegates might not
        // exist yet when currentItem is read.
        QMetaObject::invokeMethod(view.get(), "forceLayout");
        // A QPointer turns null when its object is deleted, so a new delegate at the same address
        // cannot pass for the old one.
        const QPointer<QObject> selected = view->property("currentItem").value<QObject *>();
        QVERIFY(selected);
        QCOMPARE(selected->objectName(), QStringLiteral("%2"));

        const auto renamed = [](const QString &id) {
            PaneEntry pane = rosterPane(id);
            pane.windowName = QStringLiteral("api v2");
            return pane;
        };
        // One row comes in front and the group title changes in the same apply. The current index
        // must move from 1 to 2 with %2; a model reset would throw the delegates away.
        store.apply({renamed(QStringLiteral("%0")), renamed(QStringLiteral("%1")), renamed(QStringLiteral("%2")),
                     renamed(QStringLiteral("%3"))});
        QMetaObject::invokeMethod(view.get(), "forceLayout");

        QCOMPARE(store.orderedPaneIds(), (QStringList{"%0", "%1", "%2", "%3"}));
        QCOMPARE(view->property("currentIndex").toInt(), 2);
        QCOMPARE(view->property("currentItem").value<QObject *>(), selected.data());
        QCOMPARE(store.rows()->data(store.rows()->index(2), PaneRosterModel::GroupTitleRole).toString(),
                 QStringLiteral("api v2"));

        // The opposite case: two rows in front of the selected pane go, and the title changes
        // back, so the index falls from 2 to 0 on the same delegate.
        store.apply({rosterPane(QStringLiteral("%2")), rosterPane(QStringLiteral("%3"))});
        QMetaObject::invokeMethod(view.get(), "forceLayout");
        QCOMPARE(view->property("currentIndex").toInt(), 0);
        QCOMPARE(view->property("currentItem").value<QObject *>(), selected.data());
    }
};

// The list view test creates Qt Quick items, which need a GUI application.
VORLIX_TEST_MAIN_GUI(PaneListStoreTest)
#include "PaneListStoreTest.moc"
