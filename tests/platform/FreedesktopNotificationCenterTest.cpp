#include "support/PrivateBus.h"
#include "support/RecordingNotificationServer.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <Platform/FreedesktopNotificationCenter.h>

#include <QDBusConnection>
#include <QSignalSpy>

// The app's notifications through a desktop notification server on a
// private bus: what reaches the server (texts escaped for a server that reads
// markup, buttons only for one that offers them, the category and urgency),
// taking one down, and the buttons the user presses.
class FreedesktopNotificationCenterTest : public QObject {
    Q_OBJECT

    PrivateBus m_bus;
    int m_clients = 0;

    QDBusConnection client()
    {
        return QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("center-%1").arg(++m_clients));
    }

    static SystemNotification request(const QString &id)
    {
        SystemNotification n;
        n.identifier = id;
        n.category = QStringLiteral("com.quindarvel.vorlix-status.deviceApprovalRequest");
        n.title = QStringLiteral("New device wants to join your account");
        n.subtitle = QStringLiteral("Lisbon \u00B7 203.0.113.7");
        n.body = QStringLiteral("iPhone/iPad \u00B7 <b>Ana</b> & \"co\" \u00B7 code 4F2A");
        n.actions = {{QStringLiteral("approve"), QStringLiteral("Approve")}, {QStringLiteral("deny"), QStringLiteral("Deny")}};
        return n;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString why;
        if (!m_bus.start(&why))
            QSKIP(qPrintable(why));
    }

    void whatTheServerGets_data()
    {
        QTest::addColumn<QStringList>("capabilities");
        QTest::addColumn<bool>("timeSensitive");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<int>("urgency");
        const QString plain = QStringLiteral("Lisbon \u00B7 203.0.113.7\niPhone/iPad \u00B7 <b>Ana</b> & \"co\" \u00B7 code 4F2A");
        const QStringList buttons{"approve", "Approve", "deny", "Deny"};
        QTest::newRow("markup server") << QStringList{"actions", "body", "body-markup"} << false
                                       << plain.toHtmlEscaped() << buttons << 1;
        QTest::newRow("plain server") << QStringList{"actions", "body"} << false << plain << buttons << 1;
        QTest::newRow("no buttons offered") << QStringList{"body"} << true << plain << QStringList() << 2;
    }
    void whatTheServerGets()
    {
        QFETCH(QStringList, capabilities);
        QFETCH(bool, timeSensitive);
        QFETCH(QString, body);
        QFETCH(QStringList, actions);
        QFETCH(int, urgency);
        RecordingNotificationServer server(capabilities);
        QString why;
        QVERIFY2(server.registerOn(m_bus.address(), &why), qPrintable(why));
        FreedesktopNotificationCenter center(client());
        SystemNotification n = request(QStringLiteral("req-1"));
        n.timeSensitive = timeSensitive;
        center.post(n);
        QTRY_COMPARE(server.notified().size(), 1);
        const auto &got = server.notified().constFirst();
        QCOMPARE(got.summary, n.title);
        QCOMPARE(got.body, body);
        QCOMPARE(got.actions, actions);
        QCOMPARE(got.hints.value(QStringLiteral("category")).toString(), n.category);
        QCOMPARE(got.hints.value(QStringLiteral("urgency")).toInt(), urgency);
    }

    // Taken down by the app's identifier, also while the server's id is still
    // on its way; a pressed button comes back by that identifier, another
    // app's notification does not.
    void takenDownAndAnswered()
    {
        RecordingNotificationServer server;
        QString why;
        QVERIFY2(server.registerOn(m_bus.address(), &why), qPrintable(why));
        FreedesktopNotificationCenter center(client());
        QSignalSpy pressed(&center, &NotificationCenter::actionInvoked);

        center.post(request(QStringLiteral("req-a")));
        QTRY_COMPARE(server.notified().size(), 1);
        const uint shown = server.notified().constFirst().id;
        // Posted, then taken down before the server named its id.
        center.post(request(QStringLiteral("req-b")));
        center.remove(QStringLiteral("req-b"));
        QTRY_COMPARE(server.notified().size(), 2);
        QTRY_COMPARE(server.closed(), QList<uint>{server.notified().constLast().id});
        QCOMPARE(server.shown().size(), 1);

        server.press(shown + 100, QStringLiteral("approve"));
        server.press(shown, QStringLiteral("deny"));
        QTRY_COMPARE(pressed.size(), 1);
        QCOMPARE(pressed.constFirst().value(0).toString(), QStringLiteral("req-a"));
        QCOMPARE(pressed.constFirst().value(1).toString(), QStringLiteral("deny"));

        center.remove(QStringLiteral("req-a"));
        QTRY_VERIFY(server.shown().isEmpty());
        QCOMPARE(server.closed().size(), 2);
    }

    // Without a notification server nothing is shown and nothing fails.
    void withoutAServer()
    {
        FreedesktopNotificationCenter center(client());
        center.post(request(QStringLiteral("req-x")));
        center.remove(QStringLiteral("req-x"));
        TestWait::run(50);
    }
};

VORLIX_TEST_MAIN_CORE(FreedesktopNotificationCenterTest)
#include "FreedesktopNotificationCenterTest.moc"
