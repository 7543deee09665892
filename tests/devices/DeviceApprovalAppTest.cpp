// Device approval in the app's own composition, on the relay peer's device
// endpoints and a desktop notification server on a private bus: a waiting
// request raises one notification and shows on the Devices page; Approve on
// the notification opens the page while the session is locked and asks for a
// confirmation while it is not; a failed revocation shows on its row; a
// refused list is explained; a press acts on the request it was meant for,
// once, and not on one that slid under the pointer as the list changed; a
// request decided here that the relay still lists says so; a pairing state
// that replaces its button takes the keyboard; the page with waiting and
// approved devices and a pairing code, light and dark.

#include "support/AppFixture.h"
#include "support/AppTestMain.h"
#include "support/AsyncWait.h"
#include "support/MadeItems.h"
#include "support/PrivateBus.h"
#include "support/QmlRenderer.h"
#include "support/RealTimePointer.h"
#include "support/RecordingNotificationServer.h"
#include "support/TestTime.h"
#include "support/TestWait.h"

#include <Devices/DeviceApprovalNotification.h>
#include <Foundation/LanguageManager.h>
#include <RelayClientCore/RelayAuthTokenStore.h>
#include <UiKit/ThemeManager.h>
#include <relay/RelayDevicePeer.h>

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStyleHints>
#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QAccessible>
#include <QQuickItem>
#include <QTest>

#include <chrono>
#include <thread>

// The desktop's screen saver: up while the session is locked.
class DesktopScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    bool active = false;
public Q_SLOTS:
    bool GetActive() { return active; }
};

class DeviceApprovalAppTest : public QObject {
    Q_OBJECT

    PrivateBus m_bus;
    std::unique_ptr<RecordingNotificationServer> m_server;
    DesktopScreenSaver m_screenSaver;
    std::unique_ptr<AppFixture> m_app;
    std::unique_ptr<RelayDevicePeer> m_devices;

    static constexpr char kDaemonToken[] = "app-daemon-token";
    static const QString &accountToken()
    {
        // {"alg":"none"} . {"user_id":7}
        static const QString token = QStringLiteral("eyJhbGciOiJub25lIn0.eyJ1c2VyX2lkIjo3fQ.sig");
        return token;
    }

    DeviceApprovalStore &store() { return m_app->context().deviceApprovals; }
    QQuickItem *item(const QString &name) { return m_app->item(name); }
    static QQuickItem *child(QQuickItem *root, const QString &name)
    {
        return root ? QmlRenderer::findItem(root, name) : nullptr;
    }
    static bool shows(QQuickItem *item) { return item && item->isVisible(); }
    uint notificationOf(const QString &requestId)
    {
        for (const auto &n : m_server->notified()) {
            if (n.body.contains(QStringLiteral("Phone ") + requestId))
                return n.id;
        }
        return 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString why;
        if (!m_bus.start(&why))
            QSKIP(qPrintable(why));
        // The app's session and system buses are the private one: the
        // notification server and the screen saver live there, logind does not.
        TempHome::current()->setEnv("DBUS_SESSION_BUS_ADDRESS", m_bus.address());
        TempHome::current()->setEnv("DBUS_SYSTEM_BUS_ADDRESS", m_bus.address());
        m_server = std::make_unique<RecordingNotificationServer>();
        QVERIFY2(m_server->registerOn(m_bus.address(), &why), qPrintable(why));
        QDBusConnection desktop = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("desktop"));
        QVERIFY(desktop.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &m_screenSaver,
                                       QDBusConnection::ExportAllSlots));
        QVERIFY(desktop.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));

        // This computer is paired (its daemon's token) and signed in.
        QDir().mkpath(TempHome::current()->vorlixHome() + QStringLiteral("/daemon"));
        QFile env(TempHome::current()->vorlixHome() + QStringLiteral("/daemon/.env"));
        QVERIFY(env.open(QIODevice::WriteOnly));
        env.write(QByteArray("RELAY_URL=ws://127.0.0.1/daemon\nDAEMON_TOKEN=") + kDaemonToken + "\n");
        env.close();
        RelayAuthTokenStore::save(accountToken());

        AppFixture::Options options;
        options.startDaemon = false;
        options.relay = true;
        m_app = std::make_unique<AppFixture>(options);
        QVERIFY2(m_app->start(&why), qPrintable(why));
        m_devices = std::make_unique<RelayDevicePeer>(m_app->relay());
        m_devices->setDaemonToken(kDaemonToken);
        m_devices->setAccountToken(accountToken().toLatin1());
        m_devices->setDevices(
            {RelayDevicePeer::approvedDevice(QStringLiteral("D1"), QStringLiteral("Studio workstation"),
                                             {{"approvalScope", "global"},
                                              {"approvedAt", QDateTime::currentMSecsSinceEpoch() - 3 * 86400000LL},
                                              {"lastSeenAt", QDateTime::currentMSecsSinceEpoch() - 2 * 3600000LL}}),
             RelayDevicePeer::approvedDevice(QStringLiteral("D2"), QStringLiteral("Ana's iPad"),
                                             {{"platform", "ios"}, {"fingerprint", "21DD-0C4A"}})});
        QVERIFY(m_app->showMainWindow());
    }

    void cleanupTestCase()
    {
        m_app.reset();
        m_devices.reset();
        m_server.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
    }

    // The relay has one device waiting: one notification, however often the
    // store asks again, and its card on the Devices page.
    void aWaitingRequestRaisesOneNotificationAndShowsOnThePage()
    {
        m_devices->addPending(RelayDevicePeer::pendingRequest(
            QStringLiteral("A"), QStringLiteral("Phone A"), QDateTime::currentMSecsSinceEpoch() - 60000,
            {{"fingerprint", "<b>4F2A</b>"}}));
        store().approvals()->start();
        QTRY_COMPARE_WITH_TIMEOUT(m_server->notified().size(), 1, 10000);
        AsyncWait::wait(store().approvals()->refreshPendingAsync());
        AsyncWait::wait(store().approvals()->refreshPendingAsync());
        QCOMPARE(m_server->notified().size(), 1);
        const auto &n = m_server->notified().constFirst();
        QCOMPARE(n.summary, QStringLiteral("New device wants to join your account"));
        // The server reads markup: the relay's texts reach it escaped.
        QVERIFY2(n.body.contains(QStringLiteral("Phone A \u00B7 code &lt;b&gt;4F2A&lt;/b&gt;")), qPrintable(n.body));
        QCOMPARE(n.actions, (QStringList{QString::fromLatin1(DeviceApprovalNotification::approveAction), "Approve",
                                         QString::fromLatin1(DeviceApprovalNotification::denyAction), "Deny"}));
        QCOMPARE(n.hints.value(QStringLiteral("category")).toString(),
                 QString::fromLatin1(DeviceApprovalNotification::category));

        m_app->showSurface(QStringLiteral("devices"));
        QTRY_VERIFY(shows(item(QStringLiteral("pending-request-A"))));
        QVERIFY(shows(item(QStringLiteral("pendingCountBadge"))));
        QVERIFY(!shows(item(QStringLiteral("pendingNotPaired"))));
        QCOMPARE(child(item(QStringLiteral("pending-request-A")), QStringLiteral("fingerprint"))->property("text").toString(),
                 QStringLiteral("<b>4F2A</b>"));
    }

    // Approve on the notification of a locked session opens the Devices page
    // on the request and sends nothing; unlocked it asks here first, and the
    // confirmed approval reaches the relay once and takes the notification down.
    void approveFromTheNotification()
    {
        const uint id = notificationOf(QStringLiteral("A"));
        QVERIFY(id != 0);
        const QString approve = QString::fromLatin1(DeviceApprovalNotification::approveAction);
        m_app->showSurface(QStringLiteral("terminal-viewer"));
        m_screenSaver.active = true;
        m_server->press(id, approve);
        QTRY_COMPARE(m_app->context().router.selectedSurface(), QStringLiteral("devices"));
        QTRY_VERIFY(item(QStringLiteral("pending-request-A")) && item(QStringLiteral("pending-request-A"))->property("focused").toBool());
        QVERIFY(!shows(item(QStringLiteral("notificationApprovalPanel"))));
        QCOMPARE(m_app->relay().count("POST", "/api/devices/approve"), 0);

        m_screenSaver.active = false;
        m_server->press(id, approve);
        QTRY_VERIFY(shows(item(QStringLiteral("notificationApprovalPanel"))));
        QCOMPARE(m_app->relay().count("POST", "/api/devices/approve"), 0);
        m_app->click(child(item(QStringLiteral("notificationApprovalPanel")), QStringLiteral("alertButton0")));
        QTRY_COMPARE(m_devices->decisions(), (QList<RelayDevicePeer::Decision>{{QStringLiteral("approve"), QStringLiteral("A")}}));
        QTRY_COMPARE(m_server->closed(), QList<uint>{id});
        QTRY_VERIFY(!item(QStringLiteral("pending-request-A")));
        QCOMPARE(m_app->relay().count("POST", "/api/devices/approve"), 1);
    }

    // A revocation the relay refuses says so on the device's row, which stays.
    void aFailedRevocationShowsOnItsRow()
    {
        m_app->showSurface(QStringLiteral("devices"));
        QTRY_VERIFY(shows(item(QStringLiteral("approved-device-D2"))));
        m_devices->setFailure(RelayDevicePeer::Endpoint::Revoke,
                              RelayPeerReply::json(500, {{"error", "revocation is down for maintenance"}}));
        QQuickItem *row = item(QStringLiteral("approved-device-D2"));
        m_app->click(child(row, QStringLiteral("revoke-device-D2")));
        QTRY_VERIFY(shows(item(QStringLiteral("revokeConfirmationPanel"))));
        m_app->click(child(item(QStringLiteral("revokeConfirmationPanel")), QStringLiteral("alertButton0")));
        QTRY_VERIFY(shows(child(item(QStringLiteral("approved-device-D2")), QStringLiteral("revokeFailureText"))));
        QCOMPARE(child(item(QStringLiteral("approved-device-D2")), QStringLiteral("revokeFailureText"))->property("text").toString(),
                 QStringLiteral("Couldn't revoke this device: revocation is down for maintenance"));
        QCOMPARE(m_app->relay().count("POST", "/api/devices/D2/revoke"), 1);
        m_devices->clearFailure(RelayDevicePeer::Endpoint::Revoke);
    }

    // A daemon token the relay does not know is explained by the relay error
    // rules, with their remedy; an error no rule knows shows the relay's words.
    void aRefusedListIsExplained()
    {
        // Only the page's retry asks again here.
        store().approvals()->stop();
        m_app->showSurface(QStringLiteral("devices"));
        m_devices->setDaemonToken("another-token");
        AsyncWait::wait(store().approvals()->refreshPendingAsync());
        QQuickItem *failed = item(QStringLiteral("pendingFailed"));
        QTRY_VERIFY(shows(failed));
        QVERIFY(child(failed, QStringLiteral("sectionMessage"))->property("text").toString()
                    .contains(QStringLiteral("not registered with your account")));
        QVERIFY(!shows(child(failed, QStringLiteral("sectionDetail"))));
        QVERIFY(shows(child(failed, QStringLiteral("failure-action-unknown_daemon_token"))));

        m_devices->setDaemonToken(kDaemonToken);
        m_devices->setFailure(RelayDevicePeer::Endpoint::Pending, RelayPeerReply::json(502, {{"error", "<b>bad gateway</b>"}}));
        AsyncWait::wait(store().approvals()->refreshPendingAsync());
        QTRY_COMPARE(child(failed, QStringLiteral("sectionDetail"))->property("text").toString(),
                     QStringLiteral("<b>bad gateway</b>"));
        QCOMPARE(child(failed, QStringLiteral("sectionMessage"))->property("text").toString(),
                 QStringLiteral("Vorlix couldn't refresh this section. Check your connection and try again."));
        m_app->click(child(failed, QStringLiteral("failure-action-retry")));
        m_devices->clearFailure(RelayDevicePeer::Endpoint::Pending);
        QTRY_VERIFY(!shows(failed));
        store().approvals()->start();
    }

    // Failed sections already on screen are worded again in a new language:
    // an explained refusal and its remedy, the general sentence of one no
    // rule explains (the relay's own words stay under it as they are), the
    // pairing code's failure.
    void shownFailuresFollowALanguageSwitch()
    {
        store().approvals()->stop();
        m_app->showSurface(QStringLiteral("devices"));
        m_devices->setDaemonToken("another-token");
        AsyncWait::wait(store().approvals()->refreshPendingAsync());
        m_devices->setFailure(RelayDevicePeer::Endpoint::PairCode, RelayPeerReply::json(502, {{"error", "pairing is down"}}));
        AsyncWait::wait(store().pairing()->requestPairCodeAsync());
        QQuickItem *pending = item(QStringLiteral("pendingFailed"));
        QQuickItem *pairing = item(QStringLiteral("pairCodeFailed"));
        QTRY_VERIFY(shows(pending) && shows(pairing));
        const auto said = [&](QQuickItem *section, const char *name) {
            return child(section, QString::fromLatin1(name))->property("text").toString();
        };
        const QString explainedInEnglish = said(pending, "sectionMessage");
        QVERIFY(explainedInEnglish.contains(QStringLiteral("not registered with your account")));

        LanguageManager::shared().setLanguage(QStringLiteral("de"));
        const QString explainedInGerman = store().approvals()->pendingState().failure().text();
        QVERIFY(explainedInGerman != explainedInEnglish);
        QTRY_COMPARE(said(pending, "sectionMessage"), explainedInGerman);
        QVERIFY(shows(child(pending, QStringLiteral("failure-action-unknown_daemon_token"))));
        const QString generalInGerman = LanguageManager::text(QStringLiteral("macos.device_approval_view.couldnt_refresh"));
        QTRY_COMPARE(said(pairing, "sectionMessage"), generalInGerman);
        QCOMPARE(said(pairing, "sectionDetail"), QStringLiteral("pairing is down"));

        m_devices->setDaemonToken(kDaemonToken);
        m_devices->setFailure(RelayDevicePeer::Endpoint::Pending, RelayPeerReply::json(502, {{"error", "<b>bad gateway</b>"}}));
        AsyncWait::wait(store().approvals()->refreshPendingAsync());
        QTRY_COMPARE(said(pending, "sectionDetail"), QStringLiteral("<b>bad gateway</b>"));
        QCOMPARE(said(pending, "sectionMessage"), generalInGerman);
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
        QTRY_COMPARE(said(pending, "sectionMessage"),
                     QStringLiteral("Vorlix couldn't refresh this section. Check your connection and try again."));

        m_devices->clearFailure(RelayDevicePeer::Endpoint::Pending);
        m_devices->clearFailure(RelayDevicePeer::Endpoint::PairCode);
        store().pairing()->dismissPairCode();
        AsyncWait::wait(store().approvals()->refreshPendingAsync());
        QTRY_VERIFY(!shows(pending));
        store().approvals()->start();
    }

    // The hint pages show while this device's own approval is pending or
    // denied: its look follows `denied`; its button opens the Devices page.
    void theApprovalHintOpensTheDevicesPage_data()
    {
        QTest::addColumn<bool>("denied");
        QTest::addColumn<QString>("text");
        QTest::newRow("pending") << false << "This device is waiting for approval on your account. Until then, your other computers' agents and messages stay hidden.";
        QTest::newRow("denied") << true << "This device was denied on your account, so your other computers' agents and messages stay hidden.";
    }
    void theApprovalHintOpensTheDevicesPage()
    {
        QFETCH(bool, denied);
        QFETCH(QString, text);
        m_app->showSurface(QStringLiteral("inbox"));
        QQmlComponent component(&m_app->engine());
        component.setData("import Vorlix.Devices\nCrossDeviceApprovalHint { width: 480 }", QUrl(QStringLiteral("qrc:/hint.qml")));
        std::unique_ptr<QObject> created(component.createWithInitialProperties({{QStringLiteral("denied"), denied}}));
        auto *hint = qobject_cast<QQuickItem *>(created.get());
        QVERIFY2(hint, qPrintable(component.errorString()));
        QCOMPARE(child(hint, QStringLiteral("hintText"))->property("text").toString(), text);
        QCOMPARE(child(hint, QStringLiteral("hintSymbol"))->property("name").toString(),
                 denied ? QStringLiteral("xmark.shield") : QStringLiteral("lock.shield"));
        QQuickItem *button = child(hint, QStringLiteral("cross-device-approval-open-devices"));
        QCOMPARE(button->property("text").toString(), QStringLiteral("Open Devices"));
        QMetaObject::invokeMethod(button, "clicked");
        QCOMPARE(m_app->context().router.selectedSurface(), QStringLiteral("devices"));
    }

    // The relay lists P1, P2 and P3 (newest first on the page), all named
    // "Phone" or each its own, and when `unknownStatus` a newer P0 of a prior
    // status this app does not know; the page shows them.
    bool showThreeWaiting(bool sameName = false, bool unknownStatus = false)
    {
        store().approvals()->stop();
        for (const auto &waiting : m_devices->pending())
            m_devices->removePending(QString::fromStdString(waiting.value("requestId", std::string())));
        // The app sees the relay drop them before they come again under the
        // same names: a request decided here that the relay still lists reads
        // as decided (a refresh still under way from the last case, slow on a
        // busy machine, could otherwise bring the old ones back).
        AsyncWait::wait(store().approvals()->refreshPendingAsync());
        if (!store().approvals()->pendingRequests().isEmpty())
            return false;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (int i = 1; i <= 3; ++i)
            m_devices->addPending(RelayDevicePeer::pendingRequest(
                QStringLiteral("P%1").arg(i), sameName ? QStringLiteral("Phone") : QStringLiteral("Phone P%1").arg(i), now - i * 60000));
        if (unknownStatus)
            m_devices->addPending(RelayDevicePeer::pendingRequest(QStringLiteral("P0"), QStringLiteral("Phone P0"), now,
                                                                  {{"priorStatus", "escalated"}}));
        AsyncWait::wait(store().approvals()->refreshPendingAsync());
        if (store().approvals()->pendingState() != LoadState::loaded())
            return false;
        m_app->showSurface(QStringLiteral("devices"));
        return TestWait::until([this] { return shows(item(QStringLiteral("pending-request-P3"))); });
    }
    // A double click's presses come within the platform's interval; under a
    // sanitizer the app takes that many times longer between them, so the
    // interval grows with it.
    static int doubleClickInterval()
    {
        static const int platformInterval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(platformInterval * TestTime::scale());
        return QGuiApplication::styleHints()->mouseDoubleClickInterval();
    }
    // Whether `control`'s middle is at `point` in the window.
    static bool standsAt(QQuickItem *control, const QPoint &point)
    {
        return control && control->mapRectToScene(QRectF(0, 0, control->width(), control->height())).contains(point);
    }

    // Approve and Deny act on the request whose card the user pressed, once:
    // the second press of a double click lands on the card that slid into
    // its place and does nothing, also when the app's GUI thread was held
    // 0.7 s between the presses (both reach it late, a moment apart by their
    // own times) and when the double click is slow; a press while the list reloads, or a
    // reload under way while the decision goes out, changes neither; a
    // request of a prior status this app does not know hides no other.
    void aPressActsOnTheRequestItWasMeantFor_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("action");
        QTest::newRow("double click on Approve") << QStringLiteral("double click") << QStringLiteral("approve");
        QTest::newRow("double click on Deny") << QStringLiteral("double click") << QStringLiteral("deny");
        QTest::newRow("double click, the app held 0.7 s between its presses") << QStringLiteral("held double click")
                                                                            << QStringLiteral("approve");
        QTest::newRow("slow double click (0.6 s)") << QStringLiteral("slow double click") << QStringLiteral("approve");
        QTest::newRow("press during a reload") << QStringLiteral("press during reload") << QStringLiteral("approve");
        QTest::newRow("reload in flight during the approval") << QStringLiteral("reload during action") << QStringLiteral("approve");
        QTest::newRow("a request of an unknown prior status") << QStringLiteral("unknown status") << QStringLiteral("approve");
        QTest::newRow("two requests of the same name") << QStringLiteral("same name") << QStringLiteral("approve");
    }
    void aPressActsOnTheRequestItWasMeantFor()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, action);
        const bool sameName = scenario == QLatin1String("same name");
        QVERIFY(showThreeWaiting(sameName, scenario == QLatin1String("unknown status")));
        QVERIFY(!item(QStringLiteral("pending-request-P0")));
        const qsizetype decidedBefore = m_devices->decisions().size();
        const QString button = action + QStringLiteral("-request-");
        const int interval = doubleClickInterval();
        // The cards hold still before the user aims.
        TestWait::run(interval + 100);

        if (scenario == QLatin1String("press during reload") || sameName) {
            // The list comes back slowly, unchanged; the user presses P2
            // meanwhile (or, with every card named alike, just P2).
            if (!sameName) {
                m_devices->setFailure(RelayDevicePeer::Endpoint::Pending,
                                      RelayPeerReply::json(200, {{"pending", m_devices->pending()}}).afterMs(1500));
                store().approvals()->refreshPending();
            }
            m_app->click(child(item(QStringLiteral("pending-request-P2")), button + QStringLiteral("P2")));
            m_devices->clearFailure(RelayDevicePeer::Endpoint::Pending);
            QTRY_COMPARE(m_devices->decisions().size(), decidedBefore + 1);
            QCOMPARE(m_devices->decisions().constLast(), (RelayDevicePeer::Decision{action, QStringLiteral("P2")}));
        } else {
            QQuickItem *first = child(item(QStringLiteral("pending-request-P1")), button + QStringLiteral("P1"));
            QVERIFY(first);
            const QPoint point = first->mapToScene(QPointF(first->width() / 2, first->height() / 2)).toPoint();
            if (scenario == QLatin1String("reload during action")) {
                // A reload begun before the approval answers after it, with P1 still waiting.
                m_devices->setFailure(RelayDevicePeer::Endpoint::Pending,
                                      RelayPeerReply::json(200, {{"pending", m_devices->pending()}}).afterMs(1200));
                store().approvals()->refreshPending();
                m_devices->clearFailure(RelayDevicePeer::Endpoint::Pending);
            }
            // The user moves onto P1's Approve and presses.
            RealTimePointer::moveOnto(m_app->window(), point);
            const int pressedAt = RealTimePointer::now();
            RealTimePointer::click(m_app->window(), point, pressedAt);
            QElapsedTimer sincePress;
            sincePress.start();
            if (scenario.endsWith(QLatin1String("double click"))) {
                // The approval lands and P2 slides into P1's place under the
                // pointer; the double click's second press follows.
                QTRY_VERIFY_WITH_TIMEOUT(!item(QStringLiteral("pending-request-P1"))
                                             && standsAt(child(item(QStringLiteral("pending-request-P2")), button + QStringLiteral("P2")), point),
                                         5000);
                int againAt = RealTimePointer::now();
                if (scenario == QLatin1String("held double click")) {
                    // The user pressed again 150 ms after the first press; the
                    // GUI thread, busy for 0.7 s, hands that press over late.
                    againAt = pressedAt + 150;
                    std::this_thread::sleep_for(std::chrono::milliseconds(700));
                } else if (scenario == QLatin1String("slow double click")) {
                    // The second press 0.6 s after the first, by the clock and by its time.
                    QVERIFY(TestWait::until([&] { return sincePress.elapsed() >= 600; }, 2000));
                    againAt = pressedAt + 600;
                }
                RealTimePointer::click(m_app->window(), point, againAt);
            }
            QTRY_COMPARE(m_devices->decisions().size(), decidedBefore + 1);
            QCOMPARE(m_devices->decisions().constLast(), (RelayDevicePeer::Decision{action, QStringLiteral("P1")}));
            QTRY_VERIFY_WITH_TIMEOUT(!item(QStringLiteral("pending-request-P1")), 5000);
        }
        // Nothing else went out, and the other requests still wait.
        TestWait::run(interval + 300);
        QCOMPARE(m_devices->decisions().size(), decidedBefore + 1);
        QCOMPARE(m_devices->pending().size(), scenario == QLatin1String("unknown status") ? 3 : 2);
        QCOMPARE(store().approvals()->pendingRequests().size(), 2);
        // A deliberate press on the card that slid into place works.
        if (scenario.endsWith(QLatin1String("double click"))) {
            m_app->click(child(item(QStringLiteral("pending-request-P2")), button + QStringLiteral("P2")));
            QTRY_COMPARE(m_devices->decisions().size(), decidedBefore + 2);
            QCOMPARE(m_devices->decisions().constLast(), (RelayDevicePeer::Decision{action, QStringLiteral("P2")}));
        }
        store().approvals()->start();
    }

    // The relay's list changes while the pointer stands on P2's Approve,
    // ready to press: a request comes in above, or one above was decided
    // elsewhere, and another card slides under the pointer. The press the
    // user makes a moment later was meant for P2 and acts on no card; a
    // deliberate press after that approves the card now under the pointer.
    void aCardThatSlidUnderTheStillPointerTakesNoPress_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("slidIn");
        QTest::newRow("a new request lands above") << QStringLiteral("arrives") << QStringLiteral("P1");
        QTest::newRow("a request above was decided elsewhere") << QStringLiteral("leaves") << QStringLiteral("P3");
    }
    void aCardThatSlidUnderTheStillPointerTakesNoPress()
    {
        QFETCH(QString, change);
        QFETCH(QString, slidIn);
        QVERIFY(showThreeWaiting());
        const int interval = doubleClickInterval();
        TestWait::run(interval + 100);
        QQuickItem *aimed = child(item(QStringLiteral("pending-request-P2")), QStringLiteral("approve-request-P2"));
        QVERIFY(aimed);
        const QPoint point = aimed->mapToScene(QPointF(aimed->width() / 2, aimed->height() / 2)).toPoint();
        RealTimePointer::moveOnto(m_app->window(), point);
        const qsizetype decidedBefore = m_devices->decisions().size();

        if (change == QLatin1String("arrives"))
            m_devices->addPending(RelayDevicePeer::pendingRequest(QStringLiteral("P0"), QStringLiteral("Phone P0"),
                                                                  QDateTime::currentMSecsSinceEpoch()));
        else
            m_devices->removePending(QStringLiteral("P1"));
        store().approvals()->refreshPending();
        QTRY_VERIFY_WITH_TIMEOUT(
            standsAt(child(item(QStringLiteral("pending-request-") + slidIn), QStringLiteral("approve-request-") + slidIn), point),
            TestTime::ms(5000));
        RealTimePointer::click(m_app->window(), point);
        TestWait::run(interval + 300);
        QCOMPARE(m_devices->decisions().size(), decidedBefore);

        RealTimePointer::click(m_app->window(), point);
        QTRY_COMPARE(m_devices->decisions().size(), decidedBefore + 1);
        QCOMPARE(m_devices->decisions().constLast(), (RelayDevicePeer::Decision{QStringLiteral("approve"), slidIn}));
        store().approvals()->start();
    }

    // A request approved here that the relay still lists says so on its
    // card, offers no buttons and is not counted as waiting; it goes once the
    // relay drops it.
    void aDecidedRequestTheRelayStillListsSaysSo()
    {
        store().approvals()->stop();
        for (const auto &waiting : m_devices->pending())
            m_devices->removePending(QString::fromStdString(waiting.value("requestId", std::string())));
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (int i = 1; i <= 2; ++i)
            m_devices->addPending(RelayDevicePeer::pendingRequest(QStringLiteral("S%1").arg(i),
                                                                  QStringLiteral("Phone S%1").arg(i), now - i * 60000));
        AsyncWait::wait(store().approvals()->refreshPendingAsync());
        m_app->showSurface(QStringLiteral("devices"));
        QTRY_VERIFY_WITH_TIMEOUT(shows(item(QStringLiteral("pending-request-S2"))), TestTime::ms(15000));
        // The relay keeps listing both after the decision.
        m_devices->setFailure(RelayDevicePeer::Endpoint::Pending, RelayPeerReply::json(200, {{"pending", m_devices->pending()}}));
        m_app->click(child(item(QStringLiteral("pending-request-S1")), QStringLiteral("approve-request-S1")));
        QTRY_VERIFY_WITH_TIMEOUT(!m_devices->decisions().isEmpty()
                                     && m_devices->decisions().constLast()
                                         == (RelayDevicePeer::Decision{QStringLiteral("approve"), QStringLiteral("S1")}),
                                 TestTime::ms(15000));
        QQuickItem *card = item(QStringLiteral("pending-request-S1"));
        QTRY_COMPARE_WITH_TIMEOUT(child(card, QStringLiteral("resultLine"))->property("text").toString(),
                                  QStringLiteral("Approved. It leaves this list once the relay catches up."), TestTime::ms(15000));
        QVERIFY(shows(child(card, QStringLiteral("resultLine"))));
        QVERIFY(!shows(child(card, QStringLiteral("requestButtons"))));
        QVERIFY(shows(child(item(QStringLiteral("pending-request-S2")), QStringLiteral("requestButtons"))));
        QQuickItem *badge = item(QStringLiteral("pendingCountBadge"));
        QVERIFY(shows(badge));
        QCOMPARE(QAccessible::queryAccessibleInterface(badge)->text(QAccessible::Name), QStringLiteral("1 waiting"));

        m_devices->clearFailure(RelayDevicePeer::Endpoint::Pending);
        AsyncWait::wait(store().approvals()->refreshPendingAsync());
        QTRY_VERIFY_WITH_TIMEOUT(!item(QStringLiteral("pending-request-S1")), TestTime::ms(15000));
        store().approvals()->start();
    }

    // For review: the page with two waiting requests (one denied before, one
    // that asked three times) and the approved devices, light and dark.
    // "Get pairing code" pressed by keyboard: the state that takes its place
    // takes the keyboard too (a failure, read as an alert, gives it to its
    // retry; the code to its Done), and so does the button when it comes back.
    void theStateThatReplacesTheButtonTakesTheKeyboard()
    {
        m_app->showSurface(QStringLiteral("devices"));
        const auto focused = [&](const QString &name) {
            QQuickItem *now = m_app->window()->activeFocusItem();
            return now && now->objectName() == name;
        };
        m_devices->setFailure(RelayDevicePeer::Endpoint::PairCode, RelayPeerReply::json(502, {{"error", "pairing is down"}}));
        QQuickItem *get = child(item(QStringLiteral("pairCodeIdle")), QStringLiteral("devices-get-pairing-code"));
        QTRY_VERIFY(shows(get));
        get->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(m_app->window(), Qt::Key_Return);
        QQuickItem *failed = item(QStringLiteral("pairCodeFailed"));
        QTRY_VERIFY(shows(failed));
        QAccessibleInterface *alert = QAccessible::queryAccessibleInterface(failed);
        QVERIFY(alert);
        QCOMPARE(alert->role(), QAccessible::AlertMessage);
        QCOMPARE(alert->text(QAccessible::Name), QStringLiteral("Couldn't get a pairing code"));
        QTRY_VERIFY2(focused(QStringLiteral("failure-action-retry")), qPrintable(m_app->window()->activeFocusItem()
                                                                                  ? m_app->window()->activeFocusItem()->objectName()
                                                                                  : QStringLiteral("nothing")));

        m_devices->clearFailure(RelayDevicePeer::Endpoint::PairCode);
        QTest::keyClick(m_app->window(), Qt::Key_Return);
        QTRY_VERIFY(shows(item(QStringLiteral("pairCodePanel"))));
        QTRY_VERIFY(focused(QStringLiteral("devices-pairing-code-done")));
        QTest::keyClick(m_app->window(), Qt::Key_Return);
        QTRY_VERIFY(shows(get));
        QTRY_VERIFY(focused(QStringLiteral("devices-get-pairing-code")));
    }

    void screenshots()
    {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        m_devices->addPending(RelayDevicePeer::pendingRequest(
            QStringLiteral("B"), QStringLiteral("Unknown Pixel"), now - 4 * 60000,
            {{"platform", "android"}, {"priorStatus", "previously_denied"}, {"fingerprint", "9KX2-Q7LM"},
             {"ipLocation", "Frankfurt, DE"}, {"ip", "198.51.100.23"}}));
        m_devices->addPending(RelayDevicePeer::pendingRequest(
            QStringLiteral("C"), QStringLiteral("Work laptop browser"), now - 50 * 60000,
            {{"platform", "web"}, {"requestCount", 3}, {"ipLocation", ""}}));
        AsyncWait::wait(store().approvals()->refreshPendingAsync());
        m_app->showSurface(QStringLiteral("devices"));
        QTRY_VERIFY(shows(item(QStringLiteral("pending-request-C"))));
        QVERIFY(shows(child(item(QStringLiteral("pending-request-B")), QStringLiteral("urgentBanner"))));
        QCOMPARE(child(item(QStringLiteral("pending-request-C")), QStringLiteral("askedLine"))->property("text").toString(),
                 QStringLiteral("Asked 3 times"));
        // A pairing code for another computer, as the user types it.
        m_app->click(child(item(QStringLiteral("pairCodeIdle")), QStringLiteral("devices-get-pairing-code")));
        QTRY_COMPARE(item(QStringLiteral("add-mac-pairing-code"))->property("text").toString(), QStringLiteral("K7PQ 4XZM"));
        QVERIFY(shows(item(QStringLiteral("pairCodePanel"))));
        for (const bool dark : {false, true}) {
            ThemeManager::shared()->setPreferenceName(dark ? QStringLiteral("dark") : QStringLiteral("light"));
            TestWait::run(400);  // the colours' transitions end
            const QImage image = QmlRenderer::grab(m_app->window());
            QVERIFY(!image.isNull());
            QmlRenderer::saveToTestOutput(image, dark ? QStringLiteral("devices-page-dark.png")
                                                      : QStringLiteral("devices-page-light.png"));
        }
        ThemeManager::shared()->setPreferenceName(QStringLiteral("system"));
    }

    // Ten thousand devices wait and ten thousand are approved: each list
    // makes the rows in sight, shows its first and reaches its last by
    // scrolling; a name of 200,000 characters shows and is named by its head.
    void tenThousandOfEachMakeOnlyTheRowsInSight()
    {
        store().approvals()->stop();
        const nlohmann::json approvedBefore = m_devices->devices();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        constexpr int many = 10000;
        nlohmann::json pending = nlohmann::json::array();
        nlohmann::json approved = nlohmann::json::array();
        for (int i = 0; i < many; ++i) {
            const QString name = i == 0 ? QStringLiteral("Tablet ").repeated(200000 / 7) : QStringLiteral("Tablet %1").arg(i);
            pending.push_back(RelayDevicePeer::pendingRequest(QStringLiteral("many-%1").arg(i), name, now - i * 1000LL));
            approved.push_back(RelayDevicePeer::approvedDevice(QStringLiteral("kept-%1").arg(i), QStringLiteral("Laptop %1").arg(i)));
        }
        m_devices->setFailure(RelayDevicePeer::Endpoint::Pending, RelayPeerReply::json(200, {{"pending", pending}}));
        m_devices->setDevices(approved);
        m_app->showSurface(QStringLiteral("devices"));
        AsyncWait::wait(store().approvals()->refreshPendingAsync());
        AsyncWait::wait(store().devices()->refreshDevicesAsync());
        QCOMPARE(store().approvals()->pending()->count(), many);
        QCOMPARE(store().devices()->approvedDevices()->count(), many);
        QTRY_VERIFY(shows(item(QStringLiteral("pending-request-many-0"))));
        QTRY_VERIFY(shows(item(QStringLiteral("approved-device-kept-0"))));
        QQuickItem *root = m_app->window()->contentItem();
        const int cards = madeItems(root, QStringLiteral("pending-request-"));
        const int rows = madeItems(root, QStringLiteral("approved-device-"));
        QVERIFY2(cards < 60 && rows < 60, qPrintable(QStringLiteral("%1 cards, %2 rows").arg(cards).arg(rows)));
        QQuickItem *longName = child(item(QStringLiteral("pending-request-many-0")), QStringLiteral("deviceName"));
        QVERIFY(longName->property("text").toString().size() <= 1001);
        QAccessibleInterface *named = QAccessible::queryAccessibleInterface(longName);
        QVERIFY(named && named->text(QAccessible::Name).size() <= 301);

        for (const auto &[list, last] : {std::pair{"pendingList", "pending-request-many-9999"},
                                         std::pair{"approvedList", "approved-device-kept-9999"}}) {
            QQuickItem *view = item(QString::fromLatin1(list));
            QVERIFY2(view, list);
            QMetaObject::invokeMethod(view, "positionViewAtEnd");
            QTRY_VERIFY2(shows(item(QString::fromLatin1(last))), last);
        }
        QVERIFY(madeItems(root, QStringLiteral("pending-request-")) < 60);

        m_devices->clearFailure(RelayDevicePeer::Endpoint::Pending);
        m_devices->setDevices(approvedBefore);
        AsyncWait::wait(store().approvals()->refreshPendingAsync());
        AsyncWait::wait(store().devices()->refreshDevicesAsync());
        store().approvals()->start();
    }
};

VORLIX_TEST_MAIN_APP(DeviceApprovalAppTest)
#include "DeviceApprovalAppTest.moc"
