#include "support/TestMain.h"

#include <Foundation/RelayFailure.h>
#include <Foundation/QmlStores.h>
#include <UiKit/AccessibilityAnnouncer.h>
#include <UiKit/ActionableFailureResolver.h>

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>


// The kit's notices as assistive technologies get them: the toast is one
// alert element named by its text, announced when it comes; a failure row is
// one group whose button does on its Press action what a click does.
class AccessibleNoticesTest : public QObject {
    Q_OBJECT

    QQmlEngine m_engine;

    std::unique_ptr<QObject> create(const QByteArray &qml)
    {
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\nimport Vorlix.UiKit\n" + qml, QUrl(QStringLiteral("qrc:/notice.qml")));
        std::unique_ptr<QObject> object(component.create());
        if (!object)
            qWarning() << component.errorString();
        return object;
    }

private Q_SLOTS:
    void initTestCase() { m_engine.addImportPath(QStringLiteral("qrc:/")); }

    void toastIsOneAnnouncedAlert()
    {
        QSignalSpy announced(AccessibilityAnnouncer::instance(), &AccessibilityAnnouncer::announced);
        const std::unique_ptr<QObject> toast = create("VorlixToast { text: \"Pairing approved\" }");
        QVERIFY(toast);
        QCOMPARE(announced.count(), 1);

        // One alert element named by the text; the text is not a second one.
        auto *text = toast->findChild<QQuickItem *>(QStringLiteral("toastText"));
        QVERIFY(text);
        QAccessibleInterface *alert = QAccessible::queryAccessibleInterface(text->parentItem());
        QVERIFY(alert);
        QCOMPARE(alert->role(), QAccessible::AlertMessage);
        QCOMPARE(alert->text(QAccessible::Name), QStringLiteral("Pairing approved"));
        for (int i = 0; i < alert->childCount(); ++i)
            QVERIFY(alert->child(i)->role() != QAccessible::StaticText);
    }

    void failureRowPressRunsItsAction()
    {
        ActionableFailureResolver resolver(nullptr);
        QmlStores::provide(m_engine, resolver);
        const std::unique_ptr<QObject> row = create(
            "ActionableFailureRow { property int retries: 0; width: 400; retry: function() { retries++ } }");
        QVERIFY(row);
        row->setProperty("failure", QVariant::fromValue(RelayFailure::refusal(QStringLiteral("HTTP 502"), 502)));

        // The row is one group whose button stays reachable and pressable.
        QAccessibleInterface *group = QAccessible::queryAccessibleInterface(row.get());
        QVERIFY(group);
        QCOMPARE(group->role(), QAccessible::Grouping);
        auto *button = row->findChild<QQuickItem *>(QStringLiteral("failure-action-retry"));
        QVERIFY(button);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(button);
        QVERIFY(iface && iface->actionInterface());
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Try Again"));
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(row->property("retries").toInt(), 1);
    }
};

VORLIX_TEST_MAIN_GUI(AccessibleNoticesTest)
#include "AccessibleNoticesTest.moc"
