#include "support/TestMain.h"

#include <UiKit/ControlAccessible.h>

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <memory>

// Controls as a screen reader reads them: disabled while they are (the kit's
// button, a plain button, a switch, a picker), enabled again when they are;
// the rest reads as Qt Quick says it (name, role, press).
class ControlAccessibleTest : public QObject {
    Q_OBJECT

    QQmlEngine m_engine;

private Q_SLOTS:
    void initTestCase()
    {
        m_engine.addImportPath(QStringLiteral("qrc:/"));
        ControlAccessible::installFactory();
    }

    void disabledControlReadsAsDisabled_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<bool>("pressable");
        QTest::newRow("kit button") << "GlassButton { text: \"Save\" }" << true;
        QTest::newRow("plain button") << "Button { text: \"Save\"; Accessible.name: text }" << true;
        QTest::newRow("kit switch") << "GlassSwitch { Accessible.name: \"Save\" }" << true;
        QTest::newRow("kit picker") << "GlassComboBox { Accessible.name: \"Save\"; model: [\"a\"] }" << false;
    }
    void disabledControlReadsAsDisabled()
    {
        QFETCH(QString, control);
        QFETCH(bool, pressable);
        QQmlComponent component(&m_engine);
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
        item->setEnabled(true);
        QVERIFY(!accessible->state().disabled);
        if (pressable) {
            QVERIFY(accessible->actionInterface());
            accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            QCOMPARE(root->property("presses").toInt(), 1);
        }
        QAccessible::setActive(false);
    }
};

VORLIX_TEST_MAIN_GUI(ControlAccessibleTest)
#include "ControlAccessibleTest.moc"
