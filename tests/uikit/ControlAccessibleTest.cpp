/*
 * Builds small QML scenes from strings, asks Qt for the accessibility interface of an item in them
 * and checks the role, name and state flags that come back. The factory goes in once, before the
 * first interface is queried. Each test turns accessibility on, reads the interfaces it needs and
 * turns it off again at its end, since that switch is shared by the whole process. The tests about
 * keys and focus show a real window and wait until it is active, because items get active focus
 * only in an active window.
 */
#include "support/QmlRenderer.h"
#include "support/TestMain.h"

#include <UiKit/ControlAccessible.h>

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QHash>
#include <QQuickWindow>
#include <QTest>

#include <memory>

// Controls as a screen reader reads them: disabled while they are (the kit's
// button, a plain button, a switch, a picker), enabled again when they are;
// in the role a kit button declares (a tab, a radio button) once
// accessibility is on; only the item with the keyboard focused, not the
// focus scopes around it; the rest reads as Qt Quick says it (name, role, press).
class ControlAccessibleTest : public QObject {
    Q_OBJECT

    QQmlEngine m_engine;

private Q_SLOTS:
    void initTestCase()
    {
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        // QAccessible keeps the interface it has made for an object and hands it out again on
        // later queries, so the factory has to be in place before a test asks for one.
        ControlAccessible::installFactory();
    }

    void disabledControlReadsAsDisabled_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("pressable");
        QTest::newRow("kit button") << "GlassButton { text: \"Save\" }" << true;
        QTest::newRow("plain button") << "Button { text: \"Save\"; Accessible.name: text }" << true;
        QTest::newRow("kit switch") << "GlassSwitch { Accessible.name: \"Save\" }" << true;
        // The picker's false skips the press part of the test; only its name and its disabled
        // state are checked.
        QTest::newRow("kit picker") << "GlassComboBox { Accessible.name: \"Save\"; model: [\"a\"] }" << false;
    }
    void disabledControlReadsAsDisabled()
    {
        QFETCH(QString, control);
        QFETCH(bool, pressable);
        QQmlComponent component(&m_engine);
        // Splices extra members into the row's control: chopped(1) drops its closing brace, and
        // the last line closes both the control and the Item. GlassButton { text: "Save" } thus
        // goes on with the object name, enabled: false and the press handler. A row's text must
        // end in that brace with nothing after it. The handler counts on the parent Item, and only
        // while the control is enabled.
        component.setData(("import QtQuick\nimport QtQuick.Controls.Basic\nimport Vorlix.UiKit\n"
                           "Item { property int presses: 0\n"
                           + control.chopped(1) + "; objectName: \"control\"; enabled: false\n"
                           "  Accessible.onPressAction: if (enabled) parent.presses++ } }\n")
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/control.qml")));
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *item = root->findChild<QQuickItem *>(QStringLiteral("control"));
        QVERIFY(item);
        QAccessible::setActive(true);

        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(item);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Save"));
        QVERIFY(accessible->state().disabled);
        // The interface queried while the item was disabled is read again here, so its state has
        // to follow the item and not stay as it was when the interface was made.
        item->setEnabled(true);
        QVERIFY(!accessible->state().disabled);
        if (pressable) {
            QVERIFY(accessible->actionInterface());
            // Runs the action through the interface, with no mouse or key event. The counter
            // starts at 0, so 1 means the press reached the control exactly once.
            accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            QCOMPARE(root->property("presses").toInt(), 1);
        }
        QAccessible::setActive(false);
    }

    void declaredRoleHolds_data()
    {
        QTest::addColumn<QString>("declared");
        QTest::addColumn<int>("role");
        QTest::newRow("tab") << "accessibleRole: Accessible.PageTab" << int(QAccessible::PageTab);
        QTest::newRow("radio button") << "accessibleRole: Accessible.RadioButton" << int(QAccessible::RadioButton);
        // With nothing declared, the checkable button is expected to keep the check box role,
        // which shows that the other two rows get theirs from the declaration.
        QTest::newRow("none: Qt's own") << "" << int(QAccessible::CheckBox);
    }
    void declaredRoleHolds()
    {
        QFETCH(QString, declared);
        QFETCH(int, role);
        QQmlComponent component(&m_engine);
        // The button is the root object here. It is checked so that the test also sees whether the
        // checked state survives next to a declared role. An empty declaration just leaves a blank
        // line in the QML.
        component.setData(("import QtQuick\nimport Vorlix.UiKit\n"
                           "PressableButton { text: \"Storage\"; checkable: true; checked: true\n"
                           + declared + "\n Accessible.name: text }\n")
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/role.qml")));
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        // On before the interface is made and again after, as a screen reader
        // that starts later turns it on.
        QAccessible::setActive(true);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(root.get());
        QVERIFY(accessible);
        QAccessible::setActive(false);
        QAccessible::setActive(true);
        // Reads the interface made before accessibility went off and on, so a role that held only
        // for the first activation would fail here.
        QCOMPARE(int(accessible->role()), role);
        QVERIFY(accessible->state().checked);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Storage"));
        QAccessible::setActive(false);
    }

    // The kit's picker opened and walked with the arrow keys: the entry the
    // keys are on reads as selected, the picker's current choice as checked.
    void pickerListShowsWhereTheKeysAre()
    {
        QQmlComponent component(&m_engine);
        // The current choice is index 1, Deutsch, and one Down moves the keys to index 2, Nihongo.
        // The two must differ, or the test could not tell selected from checked.
        component.setData("import QtQuick\nimport Vorlix.UiKit\n"
                          "Window { width: 300; height: 300; visible: true\n"
                          " GlassComboBox { objectName: \"picker\"; focus: true; width: 200; textRole: \"name\"\n"
                          "  Accessible.name: \"Language\"; currentIndex: 1\n"
                          "  model: ListModel { ListElement { name: \"English\" } ListElement { name: \"Deutsch\" }\n"
                          "                     ListElement { name: \"Nihongo\" } } } }\n",
                          QUrl(QStringLiteral("qrc:/picker.qml")));
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY(window);
        window->requestActivate();
        // Activation is asynchronous and up to the window system; key handling below relies on the
        // picker having active focus.
        QVERIFY(QTest::qWaitForWindowActive(window));
        auto *picker = root->findChild<QQuickItem *>(QStringLiteral("picker"));
        QVERIFY(picker);
        picker->forceActiveFocus(Qt::TabFocusReason);
        QAccessible::setActive(true);
        QTest::keyClick(window, Qt::Key_Space);
        // A popup reports opened only once it is fully open, so the Down key is held back until
        // then and goes to the open list.
        QTRY_VERIFY(picker->property("popup").value<QObject *>()->property("opened").toBool());
        QTest::keyClick(window, Qt::Key_Down);
        QTRY_COMPARE(picker->property("highlightedIndex").toInt(), 2);
        // The list's entries, by their names.
        QHash<QString, QAccessible::State> entries;
        // The popup's content item is the list view, and the view's own content item is the parent
        // of the rows. A missing list gives null rows, which the check below reports instead of
        // dereferencing.
        auto *list = picker->property("popup").value<QObject *>()->property("contentItem").value<QQuickItem *>();
        auto *rows = list ? list->property("contentItem").value<QQuickItem *>() : nullptr;
        QVERIFY(rows);
        for (QQuickItem *item : rows->childItems()) {
            // A view may keep other items beside its rows, such as a highlight, so only item
            // delegates and classes derived from them are read.
            if (!item->inherits("QQuickItemDelegate"))
                continue;
            QAccessibleInterface *entry = QAccessible::queryAccessibleInterface(item);
            QVERIFY(entry);
            entries.insert(entry->text(QAccessible::Name), entry->state());
        }
        // A name that is not in the hash would yield a default state with all flags off, and the
        // negated checks below would pass on it. The count shows that three differently named
        // entries were read.
        QCOMPARE(entries.size(), 3);
        QVERIFY(entries.value(QStringLiteral("Nihongo")).selected);
        QVERIFY(!entries.value(QStringLiteral("Deutsch")).selected);
        QVERIFY(entries.value(QStringLiteral("Deutsch")).checked);
        QVERIFY(!entries.value(QStringLiteral("Nihongo")).checked);
        QTest::keyClick(window, Qt::Key_Escape);
        QAccessible::setActive(false);
    }

    // A button in a pane in a list, the button with the keyboard: the button
    // alone reads as focused.
    void onlyTheKeyboardsItemReadsAsFocused()
    {
        QQmlComponent component(&m_engine);
        // The list and the pane are both focus scopes, and each hands the focus on to the item
        // inside it marked with focus: true, down to the button.
        component.setData("import QtQuick\nimport QtQuick.Controls.Basic\nimport Vorlix.UiKit\n"
                          "Window { width: 300; height: 200; visible: true\n"
                          " ListView { objectName: \"list\"; anchors.fill: parent; focus: true; model: 1\n"
                          "  Accessible.role: Accessible.List; Accessible.name: \"Rows\"\n"
                          "  delegate: Pane { objectName: \"pane\"; focus: true; width: 300; height: 100\n"
                          "   GlassButton { objectName: \"button\"; text: \"Go\"; focus: true } } } }\n",
                          QUrl(QStringLiteral("qrc:/focus.qml")));
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY(window);
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QAccessible::setActive(true);
        QQuickItem *button = nullptr;
        // The view creates the delegate in its own time, so the lookup is repeated until it finds
        // the button. The assignment inside the condition keeps the pointer from the successful
        // try.
        QTRY_VERIFY((button = QmlRenderer::findItem(window->contentItem(), QStringLiteral("button"))));
        QTRY_VERIFY(button->hasActiveFocus());
        QStringList focused;
        for (const char *name : {"list", "pane", "button"}) {
            QQuickItem *item = QmlRenderer::findItem(window->contentItem(), QString::fromLatin1(name));
            // Qt Quick sets active focus on the scopes around the focused item as well, so it is
            // true for all three items here. The accessible state has to be narrower than this
            // flag.
            QVERIFY(item && item->hasActiveFocus());
            QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(item);
            QVERIFY(accessible);
            if (accessible->state().focused)
                focused << QString::fromLatin1(name);
        }
        // Comparing the whole list fails both when a scope reads as focused too and when the
        // button does not.
        QCOMPARE(focused, QStringList{QStringLiteral("button")});
        QAccessible::setActive(false);
    }

    // A page that holds the keyboard through an item of its own that no
    // screen reader sees reads as focused itself.
    void aPageHoldingTheKeyboardReadsAsFocused()
    {
        QQmlComponent component(&m_engine);
        // The holder takes the focus but declares no Accessible properties, while the page around
        // it has a role and a name. The button does not ask for the focus, so it stays with the
        // holder.
        component.setData("import QtQuick\nimport QtQuick.Controls.Basic\nimport Vorlix.UiKit\n"
                          "Window { width: 300; height: 200; visible: true\n"
                          " FocusScope { objectName: \"page\"; anchors.fill: parent; focus: true\n"
                          "  Accessible.role: Accessible.Pane; Accessible.name: \"Settings\"\n"
                          "  Item { objectName: \"holder\"; anchors.fill: parent; focus: true\n"
                          "   GlassButton { text: \"Go\" } } } }\n",
                          QUrl(QStringLiteral("qrc:/page.qml")));
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window));
        // Makes sure the focus rests on the holder itself before the page is read. There may be no
        // focus item yet on the first tries, hence the null test ahead of the name.
        QTRY_VERIFY(window->activeFocusItem() && window->activeFocusItem()->objectName() == QLatin1String("holder"));
        QAccessible::setActive(true);
        QAccessibleInterface *page = QAccessible::queryAccessibleInterface(
            QmlRenderer::findItem(window->contentItem(), QStringLiteral("page")));
        QVERIFY(page);
        QVERIFY(page->state().focused);
        QAccessible::setActive(false);
    }
};

VORLIX_TEST_MAIN_GUI(ControlAccessibleTest)
#include "ControlAccessibleTest.moc"
