#include "AccessibilityDesktop.h"
#include "AccessibleReader.h"
#include "RealAppRig.h"
#include "support/RecordingNotificationServer.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <relay/RelayDevicePeer.h>

#include <QDateTime>
#include <QTest>

using namespace std::chrono_literals;

// Device approval in the built app on a desktop of its own, with a
// notification server on that desktop's session bus: this computer's daemon
// is paired, the relay peer has one device waiting to join the account; it
// shows as one notification with Approve and Deny, and on the Devices page,
// opened from the rail and read as a screen reader reads it; Approve pressed
// on the page reaches the relay once and the request leaves the page.
class DevicesApprovalTest : public QObject {
    Q_OBJECT

    struct Session {
        AccessibilityDesktop desktop{TempHome::current()->path(QStringLiteral("logs"))};
        RealAppRig rig;
        std::unique_ptr<RelayDevicePeer> devices;
        RecordingNotificationServer notifications;
        std::optional<AccessibleReader> reader;
        AccessibleReader::Node window;
    };
    std::unique_ptr<Session> m_session;

    AccessibleReader &reader() { return *m_session->reader; }
    QString report()
    {
        return m_session->rig.report() + QStringLiteral("\n=== tree\n")
            + (m_session->reader ? reader().dump(m_session->window).right(6000) : QString());
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_session = std::make_unique<Session>();
        Session &s = *m_session;
        QString why;
        if (!s.desktop.start(&why))
            QSKIP(qPrintable(QStringLiteral("no accessibility desktop here: ") + why));
        QVERIFY2(s.notifications.registerOn(s.desktop.sessionBusAddress(), &why), qPrintable(why));
        // Notifications come from the production instance only: the app runs
        // as the production instance of the temporary home (whose ~/.vorlix
        // is the rig's Vorlix home).
        QProcessEnvironment &environment = s.rig.appEnvironment();
        for (const char *isolation : {"VORLIX_DESKTOP_ISOLATED", "VORLIX_DESKTOP_STATE_DIR", "VORLIX_HOME"})
            environment.remove(QLatin1String(isolation));
        environment.insert(QStringLiteral("VORLIX_ACCESSIBILITY_IDENTIFIERS"), QStringLiteral("1"));
        s.desktop.applyTo(environment);

        s.devices = std::make_unique<RelayDevicePeer>(s.rig.relay());
        s.devices->setDaemonToken("e2e-daemon-token");
        s.devices->addPending(RelayDevicePeer::pendingRequest(
            QStringLiteral("req-e2e"), QStringLiteral("Ana's phone"), QDateTime::currentMSecsSinceEpoch() - 120000,
            {{"fingerprint", "Q4M7-2KXC"}}));
        QVERIFY2(s.rig.startDaemon(), qPrintable(report()));
        QVERIFY2(s.rig.pairDaemon(), qPrintable(report()));
        s.rig.markFirstLaunchDone();
        QVERIFY2(s.rig.startApp(), qPrintable(report()));
        s.reader.emplace(s.desktop.accessibilityBus());
        const auto window = reader().mainWindow(s.rig.appPid(), 30s);
        QVERIFY2(window, qPrintable(report()));
        s.window = *window;
    }

    void cleanupTestCase() { m_session.reset(); }

    // One notification for the waiting device, still one after later polls.
    void aWaitingDeviceIsOneNotification()
    {
        Session &s = *m_session;
        QVERIFY2(RealAppRig::waitUntil([&] { return !s.notifications.notified().isEmpty(); }, 30s), qPrintable(report()));
        QVERIFY2(RealAppRig::waitUntil([&] { return s.rig.relay().count("GET", "/api/devices/pending") >= 3; }, 30s),
                 qPrintable(report()));
        QCOMPARE(s.notifications.notified().size(), 1);
        const auto &n = s.notifications.notified().constFirst();
        QCOMPARE(n.summary, QStringLiteral("New device wants to join your account"));
        QVERIFY2(n.body.contains(QStringLiteral("Ana&#39;s phone")) || n.body.contains(QStringLiteral("Ana's phone")),
                 qPrintable(n.body));
        QVERIFY(n.body.contains(QStringLiteral("Q4M7-2KXC")));
        QCOMPARE(n.actions.size(), 4);
        QCOMPARE(n.actions.at(1), QStringLiteral("Approve"));
        QCOMPARE(n.actions.at(3), QStringLiteral("Deny"));
    }

    // The Devices page, opened from the rail, reads the device and its code;
    // its Approve reaches the relay once, and the request leaves the page.
    void approveFromThePageReachesTheRelayOnce()
    {
        Session &s = *m_session;
        QVERIFY2(reader().openSurface(s.window, QStringLiteral("Devices"), 20s), qPrintable(report()));
        QVERIFY2(reader().waitFor(s.window, QStringLiteral("label"), QStringLiteral("Ana's phone"), 20s), qPrintable(report()));
        QVERIFY2(reader().showsText(s.window, QStringLiteral("Q4M7-2KXC")), qPrintable(report()));
        QVERIFY2(reader().showsText(s.window, QStringLiteral("Waiting for your decision")), qPrintable(report()));
        const auto approve = reader().waitFor(s.window, QStringLiteral("push button"), QStringLiteral("Approve"), 10s);
        QVERIFY2(approve, qPrintable(report()));
        QCOMPARE(reader().description(*approve), QStringLiteral("device-approve"));
        QVERIFY(reader().press(*approve));

        QVERIFY2(RealAppRig::waitUntil([&] { return !s.devices->decisions().isEmpty(); }, 20s), qPrintable(report()));
        QVERIFY2(RealAppRig::waitUntil([&] { return reader().showsText(s.window, QStringLiteral("Nothing waiting")); }, 20s),
                 qPrintable(report()));
        QCOMPARE(s.devices->decisions(), (QList<RelayDevicePeer::Decision>{{QStringLiteral("approve"), QStringLiteral("req-e2e")}}));
        QCOMPARE(s.rig.relay().count("POST", "/api/devices/approve"), 1);
        QVERIFY2(!reader().showsText(s.window, QStringLiteral("Ana's phone")), qPrintable(report()));
        // Its notification is taken down.
        QVERIFY2(RealAppRig::waitUntil([&] { return s.notifications.shown().isEmpty(); }, 10s), qPrintable(report()));
    }
};

VORLIX_TEST_MAIN_CORE(DevicesApprovalTest)
#include "DevicesApprovalTest.moc"
