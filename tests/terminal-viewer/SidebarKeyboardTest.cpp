// The Live Terminal's sidebar by keyboard: Tab walks its group headers and
// pane rows in order, the one that has the keyboard shows it (a pointer
// press does not), and Return or Enter presses it as a click does; a
// screen reader reads a row's name as it shows, its pane id and waiting
// state included, and the rows of one team, which share a label, apart.

#include "support/QmlRenderer.h"
#include "support/TestMain.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTest>

namespace {

// Drives a small QML column, a pane row between two group headers, with real mouse and key events
// and reads back which item had focus, showed its ring or was pressed. A click handler appends its
// item's objectName to the column's pressed list, so presses can be checked by order as well as by
// number. initTestCase builds this scene and shows it in a window before the other slots run; they
// share it, except the team test, which loads a column of its own through the same engine. The
// "%1" in the scene is a literal pane id, as the text is loaded without argument substitution.
const char *sidebarScene = R"(
import QtQuick
import Vorlix.TerminalViewer
Column {
    property var pressed: []
    width: 260
    GroupHeaderRow {
        objectName: "header-alpha"; width: 260; title: "alpha"; count: 1; runningCount: 1
        isStale: false; isCollapsed: false
        onClicked: parent.pressed = parent.pressed.concat([objectName])
    }
    PaneRowView {
        width: 260; paneId: "%1"; label: "api server"; parentChip: ""; isRunning: true; isStale: false
        statusCaption: "running"; agentKind: "shell"; avatarKind: "shell"; modelLabel: ""; modelReason: ""
        paneLocation: "alpha:1.0"; isManager: false; isTakeoverParked: false; isSelected: true
        onClicked: parent.pressed = parent.pressed.concat([objectName])
    }
    GroupHeaderRow {
        objectName: "header-beta"; width: 260; title: "beta"; count: 2; runningCount: 0
        isStale: false; isCollapsed: true
        onClicked: parent.pressed = parent.pressed.concat([objectName])
    }
}
)";

} // namespace

class SidebarKeyboardTest : public QObject {
    Q_OBJECT

    QQmlEngine m_engine;
    QQuickWindow m_window;
    // Declared last so that it is destroyed first, while the window it is shown in and the engine
    // that made it still exist.
    std::unique_ptr<QQuickItem> m_sidebar;

    QQuickItem *item(const QString &name) const { return QmlRenderer::findItem(m_sidebar.get(), name); }
    // Gives an empty string when nothing has the keyboard, so a lost focus shows up as a wrong
    // name in the walk instead of a null access.
    QString focused() const { return m_window.activeFocusItem() ? m_window.activeFocusItem()->objectName() : QString(); }
    // A row without a ring counts as not showing one. isVisible also takes the ring's ancestors
    // into account, so a ring inside a hidden parent does not count.
    bool ringShows(const QString &name) const
    {
        QQuickItem *ring = QmlRenderer::findItem(item(name), QStringLiteral("focusRing"));
        return ring && ring->isVisible();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Must come before the component is compiled, as the scene's import of
        // Vorlix.TerminalViewer is looked up along the engine's import paths.
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&m_engine);
        component.setData(sidebarScene, QUrl(QStringLiteral("qrc:/sidebar-keyboard-test.qml")));
        // If creation fails, the cast gives null and the check below prints the QML errors.
        m_sidebar.reset(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(m_sidebar, qPrintable(component.errorString()));
        m_window.resize(260, 200);
        // This sets only the visual parent; the unique_ptr still owns the item.
        m_sidebar->setParentItem(m_window.contentItem());
        m_window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));
    }

    void tabWalksTheSidebarAndKeysPress()
    {
        const QStringList order{QStringLiteral("header-alpha"), QStringLiteral("paneRow-%1"), QStringLiteral("header-beta")};
        QQuickItem *first = item(order.constFirst());
        QVERIFY(first);
        // mouseClick wants window coordinates, hence the mapping from a point inside the header.
        // The press itself also enters the pressed list.
        QTest::mouseClick(&m_window, Qt::LeftButton, {}, first->mapToScene(QPointF(20, 10)).toPoint());
        QVERIFY2(!ringShows(order.constFirst()), "a pointer press left a ring");
        // The Tab reason makes this count as keyboard focus, so the ring must now appear on the
        // very item that showed none after the click.
        first->forceActiveFocus(Qt::TabFocusReason);
        QStringList walked;
        // Focus is recorded before the keys are sent: header-alpha gets Return, Tab leads to the
        // pane row for Enter, and Tab again to header-beta for Return. The loop's name only picks
        // the key, so a wrong tab order ends up in walked. With the click, pressed then holds four
        // entries, header-alpha twice.
        for (const QString &name : order) {
            walked << focused();
            QVERIFY2(ringShows(focused()), qPrintable(focused()));
            QTest::keyClick(&m_window, name == order.at(1) ? Qt::Key_Enter : Qt::Key_Return);
            QTest::keyClick(&m_window, Qt::Key_Tab);
        }
        QCOMPARE(walked, order);
        // The pointer's press, then one per key.
        QCOMPARE(m_sidebar->property("pressed").toStringList(), QStringList{order.constFirst()} + order);
    }

    // A pane named with a right-to-left override reads as the row shows it.
    void aWaitingRowReadsAsItShows()
    {
        // This changes the shared row for good; the walk above does not depend on its label or
        // waiting state.
        QQuickItem *row = item(QStringLiteral("paneRow-%1"));
        QVERIFY(row);
        row->setProperty("label", QStringLiteral("api\u202Eevil\u202C"));
        row->setProperty("isAwaiting", true);
        QAccessible::setActive(true);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(row);
        QVERIFY(accessible);
        // The two direction controls are dropped and the letters stay in their stored order, so
        // "api", override, "evil", end mark reads "apievil", followed by the pane id and the
        // state.
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("apievil, %1, Waiting on you"));
        QAccessible::setActive(false);
    }

    // A team's manager and workers, all labelled by the team: each row's
    // name is its own, the manager's saying so.
    void aTeamsRowsReadApart()
    {
        QQmlComponent component(&m_engine);
        component.setData(R"(
import QtQuick
import Vorlix.TerminalViewer
Column {
    width: 260
    Repeater {
        model: ["%4", "%5", "%6", "%7"]
        PaneRowView {
            required property string modelData
            required property int index
            width: 260; paneId: modelData; label: "Claude · alpha"; parentChip: ""; isRunning: true
            isStale: false; statusCaption: "idle"; agentKind: "claude"; avatarKind: "claude"; modelLabel: ""
            modelReason: ""; paneLocation: ""; isManager: index === 0; isTakeoverParked: false; isSelected: false
        }
    }
}
)",
                          QUrl(QStringLiteral("qrc:/team-rows-test.qml")));
        std::unique_ptr<QQuickItem> team(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY2(team, qPrintable(component.errorString()));
        QAccessible::setActive(true);
        QStringList names;
        // Same order as the Repeater's model, so the first name collected is the manager's (index
        // 0) and the last a worker's.
        for (const char *id : {"%4", "%5", "%6", "%7"}) {
            QQuickItem *row = QmlRenderer::findItem(team.get(), QStringLiteral("paneRow-") + QLatin1String(id));
            QVERIFY(row);
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(row);
            QVERIFY(accessible);
            names << accessible->text(QAccessible::Name);
        }
        QAccessible::setActive(false);
        // A set drops duplicates, so its size matches the list's only if the four names all
        // differ.
        QCOMPARE(QSet<QString>(names.cbegin(), names.cend()).size(), names.size());
        QCOMPARE(names.constFirst(), QStringLiteral("Claude · alpha, Manager, %4"));
        QCOMPARE(names.constLast(), QStringLiteral("Claude · alpha, %7"));
    }
};

VORLIX_TEST_MAIN_GUI(SidebarKeyboardTest)
#include "SidebarKeyboardTest.moc"
