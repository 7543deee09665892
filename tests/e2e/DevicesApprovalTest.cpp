#include "AccessibilityDesktop.h"
#include "AccessibleReader.h"
#include "RealAppRig.h"
#include "support/EnvironmentSkip.h"
#include "support/RecordingNotificationServer.h"
#include "support/TempHome.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <relay/RelayDevicePeer.h>

#include <QDateTime>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace std::chrono_literals;

// Device approval in the built app on a desktop of its own, with a
// notification server on that desktop's session bus: this computer's daemon
// is paired, the relay peer has one device waiting to join the account; it
// shows as one notification with Approve and Deny, and on the Devices page,
// opened from the rail and read as a screen reader reads it; Approve pressed
// on the page reaches the relay once and the request leaves the page; a
// double click on Approve with three devices waiting approves one, and so does
// one on the lowest of seven with the page scrolled to its end (where the
// page pulls its content back when the card goes); a name that reverses its
// letters with bidi controls reads as it was written.
class DevicesApprovalTest : public QObject {
    Q_OBJECT

    struct Session {
        AccessibilityDesktop desktop{TempHome::current()->path(QStringLiteral("logs"))};
        RealAppRig rig;
        std::unique_ptr<RelayDevicePeer> devices;
        RecordingNotificationServer notifications;
        std::optional<AccessibleReader> reader;
        AccessibleReader::Node window;
        // The app's last requests on its way out reach the device routes: it ends before they go.
        ~Session() { rig.stopApp(); }
    };
    std::unique_ptr<Session> m_session;

    AccessibleReader &reader() { return *m_session->reader; }
    // xdotool on the session's desktop; true once it ended well. The relay
    // peer answers while the pointer moves and clicks.
    bool xdotool(const QStringList &arguments)
    {
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_session->desktop.display());
        run.setProcessEnvironment(environment);
        run.start(QStandardPaths::findExecutable(QStringLiteral("xdotool")), arguments);
        return RealAppRig::waitUntil([&] { return run.state() == QProcess::NotRunning; }, 10s) && run.exitStatus() == QProcess::NormalExit
            && run.exitCode() == 0;
    }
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
            VORLIX_ENVIRONMENT_SKIP(QStringLiteral("no accessibility desktop here: ") + why);
        QVERIFY2(s.notifications.registerOn(s.desktop.sessionBusAddress(), &why), qPrintable(why));
        // Notifications come from the production instance only: the app runs
        // as the production instance of the temporary home (whose ~/.vorlix
        // is the rig's Vorlix home).
        QProcessEnvironment &environment = s.rig.appEnvironment();
        s.rig.runAsInstalledCopy();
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

    // Three devices wait; a double click on the top card's Approve approves
    // that device only: the card that slides under the pointer takes no
    // press. The relay peer answers while the clicks go on.
    void aDoubleClickOnApproveApprovesOneDevice()
    {
        Session &s = *m_session;
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            VORLIX_ENVIRONMENT_SKIP("xdotool is not installed (Debian package xdotool)");
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (int i = 1; i <= 3; ++i)
            s.devices->addPending(RelayDevicePeer::pendingRequest(QStringLiteral("dbl-%1").arg(i),
                                                                  QStringLiteral("Tablet %1").arg(i), now - i * 60000));
        QVERIFY2(reader().openSurface(s.window, QStringLiteral("Devices"), 20s), qPrintable(report()));
        for (int i = 1; i <= 3; ++i)
            QVERIFY2(reader().waitFor(s.window, QStringLiteral("label"), QStringLiteral("Tablet %1").arg(i), 30s), qPrintable(report()));
        // The cards hold still before the user aims at the top one.
        TestWait::run(1000);
        std::optional<QRect> top;
        for (const AccessibleReader::Node &button :
             reader().findAll(s.window, [&](const AccessibleReader::Node &n) { return reader().description(n) == QLatin1String("device-approve"); })) {
            const std::optional<QRect> where = reader().extents(button);
            if (where && (!top || where->y() < top->y()))
                top = where;
        }
        QVERIFY2(top, qPrintable(report()));
        const qsizetype before = s.devices->decisions().size();

        QVERIFY2(xdotool({QStringLiteral("mousemove"), QString::number(top->center().x()), QString::number(top->center().y()),
                          QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
                          QStringLiteral("150"), QStringLiteral("1")}),
                 qPrintable(report()));

        QVERIFY2(RealAppRig::waitUntil([&] { return s.devices->decisions().size() > before; }, 20s), qPrintable(report()));
        QVERIFY2(RealAppRig::waitUntil([&] { return !reader().showsText(s.window, QStringLiteral("Tablet 1")); }, 20s),
                 qPrintable(report()));
        TestWait::run(1500);
        QCOMPARE(s.devices->decisions().mid(before),
                 (QList<RelayDevicePeer::Decision>{{QStringLiteral("approve"), QStringLiteral("dbl-1")}}));
        QVERIFY2(reader().showsText(s.window, QStringLiteral("Tablet 2")) && reader().showsText(s.window, QStringLiteral("Tablet 3")),
                 qPrintable(report()));
    }

    // Seven devices wait and the page is scrolled to its end; a double click
    // (0.35 s apart) on the lowest card's Approve approves that device, once:
    // when its card goes the page pulls its content back and the card above
    // slides under the pointer, which takes no press.
    void aDoubleClickOnTheLowestCardOfAScrolledPageApprovesIt()
    {
        Session &s = *m_session;
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            VORLIX_ENVIRONMENT_SKIP("xdotool is not installed (Debian package xdotool)");
        for (const auto &waiting : s.devices->pending())
            s.devices->removePending(QString::fromStdString(waiting.value("requestId", std::string())));
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (int i = 1; i <= 7; ++i) {
            // The sixth one's name reverses "live" with a right-to-left override.
            const QString name = i == 6 ? QStringLiteral("phone\u202Eevil\u202C") : QStringLiteral("Laptop %1").arg(i);
            s.devices->addPending(RelayDevicePeer::pendingRequest(QStringLiteral("scr-%1").arg(i), name, now - i * 60000));
        }
        QVERIFY2(reader().openSurface(s.window, QStringLiteral("Devices"), 20s), qPrintable(report()));
        // The page lists the seven, and only them.
        QVERIFY2(reader().waitFor(s.window, QStringLiteral("label"), QStringLiteral("Laptop 1"), 30s), qPrintable(report()));
        QVERIFY2(RealAppRig::waitUntil([&] { return reader().showsText(s.window, QStringLiteral("7 waiting")); }, 30s),
                 qPrintable(report()));
        const std::optional<QRect> window = reader().extents(s.window);
        QVERIFY2(window, qPrintable(report()));

        // Scrolled to its end with the wheel, over the page.
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(window->center().x()), QString::number(window->center().y()),
                         QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("40"), QStringLiteral("--delay"),
                         QStringLiteral("20"), QStringLiteral("5")}));
        // The cards hold still before the user aims at the lowest one; the
        // sixth reads as its name was written.
        TestWait::run(1000);
        QVERIFY2(reader().waitFor(s.window, QStringLiteral("label"), QStringLiteral("Laptop 7"), 10s), qPrintable(report()));
        QVERIFY2(reader().showsText(s.window, QStringLiteral("phoneevil")), qPrintable(report()));
        std::optional<QRect> lowest;
        for (const AccessibleReader::Node &button :
             reader().findAll(s.window, [&](const AccessibleReader::Node &n) { return reader().description(n) == QLatin1String("device-approve"); })) {
            const std::optional<QRect> where = reader().extents(button);
            if (where && window->contains(*where) && (!lowest || where->y() > lowest->y()))
                lowest = where;
        }
        QVERIFY2(lowest, qPrintable(report()));
        // The oldest request's card is the lowest, on screen; the newest went off the top.
        const auto onScreen = [&](const QString &label) {
            const auto node = reader().find(s.window, QStringLiteral("label"), label);
            const std::optional<QRect> where = node ? reader().extents(*node) : std::nullopt;
            return where && window->contains(*where) ? where : std::nullopt;
        };
        const std::optional<QRect> oldest = onScreen(QStringLiteral("Laptop 7"));
        QVERIFY2(oldest && oldest->y() < lowest->y() && lowest->y() - oldest->y() < 200, qPrintable(report()));
        QVERIFY2(!onScreen(QStringLiteral("Laptop 1")), qPrintable(report()));
        const qsizetype before = s.devices->decisions().size();
        const int posts = s.rig.relay().count("POST", "/api/devices/approve");

        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(lowest->center().x()), QString::number(lowest->center().y()),
                         QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
                         QStringLiteral("350"), QStringLiteral("1")}));

        QVERIFY2(RealAppRig::waitUntil([&] { return s.devices->decisions().size() > before; }, 20s), qPrintable(report()));
        QVERIFY2(RealAppRig::waitUntil([&] { return !reader().showsText(s.window, QStringLiteral("Laptop 7")); }, 20s),
                 qPrintable(report()));
        TestWait::run(1500);
        QCOMPARE(s.devices->decisions().mid(before),
                 (QList<RelayDevicePeer::Decision>{{QStringLiteral("approve"), QStringLiteral("scr-7")}}));
        QCOMPARE(s.rig.relay().count("POST", "/api/devices/approve"), posts + 1);
        QVERIFY2(reader().showsText(s.window, QStringLiteral("Laptop 5")) && reader().showsText(s.window, QStringLiteral("phoneevil")),
                 qPrintable(report()));
    }
};

VORLIX_TEST_MAIN_CORE(DevicesApprovalTest)
#include "DevicesApprovalTest.moc"
