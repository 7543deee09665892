#include "support/TestMain.h"

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <memory>

// A password field as a screen reader reads it once one listens: named after
// its label, its text as bullets of the same length, never the secret; the
// state says it is a password field.
class SecureFieldAccessibleTest : public QObject {
    Q_OBJECT

    QQmlEngine m_engine;

private Q_SLOTS:
    void initTestCase() { m_engine.addImportPath(QStringLiteral("qrc:/")); }

    void maskedFieldReadsByItsLabel_data()
    {
        QTest::addColumn<QString>("echoMode");
        QTest::newRow("password") << "TextInput.Password";
        QTest::newRow("shown while typed") << "TextInput.PasswordEchoOnEdit";
    }
    void maskedFieldReadsByItsLabel()
    {
        QFETCH(QString, echoMode);
        QQmlComponent component(&m_engine);
        component.setData(("import QtQuick\nimport QtQuick.Controls.Basic\nimport Vorlix.UiKit\n"
                           "TextField { placeholderText: \"Password\"; Accessible.name: placeholderText\n"
                           "  echoMode: " + echoMode + "; text: \"hunter2-secret\"\n"
                           "  Component.onCompleted: SecureFieldAccessibility.adopt(this) }\n")
                              .toUtf8(),
                          QUrl(QStringLiteral("qrc:/field.qml")));
        std::unique_ptr<QObject> field(component.create());
        QVERIFY2(field, qPrintable(component.errorString()));
        // A screen reader starts listening after the field was made.
        QAccessible::setActive(true);

        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(field.get());
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Password"));
        QCOMPARE(accessible->role(), QAccessible::EditableText);
        QVERIFY(accessible->state().passwordEdit);
        QVERIFY(!accessible->text(QAccessible::Value).contains(QLatin1String("hunter2")));
        QAccessibleTextInterface *text = accessible->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), 14);
        QCOMPARE(text->text(0, text->characterCount()), QString(14, QChar(0x2022)));
        QAccessible::setActive(false);
    }
};

VORLIX_TEST_MAIN_GUI(SecureFieldAccessibleTest)
#include "SecureFieldAccessibleTest.moc"
