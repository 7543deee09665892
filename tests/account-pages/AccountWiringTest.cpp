#include "AppContextOnRelay.h"
#include "account/AccountTestSupport.h"
#include "support/DaemonFixture.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <Account/RelayAccountStore.h>
#include <Foundation/RelayFailure.h>
#include <App/AppContext.h>

#include <RelayClientCore/EnrollmentRetryGate.h>
#include <RelayClientCore/RelayAuthTokenStore.h>
#include <relay/RelayPeer.h>

#include <nlohmann/json.hpp>

#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

// The Vorlix QML modules are imported once for this program, in
// AccountPagesViewTest.cpp.

using namespace AccountTestSupport;

// The account flows as the app composes them: the rail's sign-out reaching a
// sign-in under way, and the relay-error buttons reaching the main window's
// router.
class AccountWiringTest : public QObject {
    Q_OBJECT
private:
    RelayPeer m_relay;
    std::unique_ptr<AppContext> m_context;

private Q_SLOTS:
    void initTestCase()
    {
        useBuiltInBases();
        QVERIFY(m_relay.start());
        m_context = appContextOnRelay(m_relay);
        QVERIFY(m_context);
    }
    void init()
    {
        RelayAuthTokenStore::clear();
        clearDefaults({QString::fromLatin1(EnrollmentRetryGate::defaultsKey)});
        m_context->accountSession.markSignedOut();
        m_relay.clearRoutes();
        m_relay.clearRequests();
    }
    void cleanupTestCase() { m_context.reset(); }

    // Signing out from the rail while a sign-in waits for the daemon to vouch
    // for this computer ends the wait at once and drops the sign-in.
    void railSignOutEndsTheVouchWait()
    {
        DaemonFixture daemon;  // answers, but does not vouch
        QVERIFY2(daemon.start(), qPrintable(daemon.log()));
        const nlohmann::json user{{"id", 42}, {"username", "ann"}, {"email", "ann@example.org"}};
        m_relay.on("POST", "/api/auth/login",
                   RelayPeerReply::json(200, {{"token", tokenFor(42).toStdString()}, {"user", user}}));
        m_relay.on("POST", "/api/devices/enroll",
                   RelayPeerReply::json(200, {{"status", "pending"}, {"requestId", "r"},
                                              {"token", tokenFor(42, "enrolled").toStdString()}}));
        m_relay.on("GET", "/api/devices/status", RelayPeerReply::json(200, {{"status", "pending"}}));
        QObject page;
        RelayAccountStore *store = m_context->accountPages.createAccountStore(&page);
        store->login(QStringLiteral("ann"), QStringLiteral("pw"));
        QVERIFY(m_relay.waitForRequests("GET", "/api/devices/status", 1, 15000));
        QVERIFY(m_context->accountSession.isSignedIn());  // the rail offers to sign out now
        QCOMPARE(store->authKind(), RelayAccountStore::AuthKind::Authenticating);

        m_context->accountSignOut.signOut();
        QCOMPARE(store->authKind(), RelayAccountStore::AuthKind::LoggedOut);
        // An attempt already on its way may still be answered; none follows
        // it, though the wait would have gone on asking for 30 s.
        TestWait::run(200);
        const int asked = m_relay.count("GET", "/api/devices/status");
        TestWait::run(3000);
        QCOMPARE(m_relay.count("GET", "/api/devices/status"), asked);
        QCOMPARE(store->authKind(), RelayAccountStore::AuthKind::LoggedOut);
        QVERIFY(!m_context->accountSession.isSignedIn());
        QVERIFY(!RelayAuthTokenStore::read());
    }

    // Each relay error's button, pressed in a failure row of the app's own
    // composition, opens its page.
    void remedyButtonsOpenTheirPages_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QByteArray>("dotEnv");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("surface");
        QTest::newRow("Sign in") << "unauthorized" << QByteArray() << "Sign In" << "sign-in";
        QTest::newRow("Open Devices") << "grant_required_for_pairing" << QByteArray() << "Open Devices" << "devices";
        QTest::newRow("Open Devices, registered Mac")
            << "device_not_approved" << QByteArray("DAEMON_TOKEN=t\n") << "Open Devices" << "devices";
        QTest::newRow("Finish setup") << "daemon_token_required" << QByteArray() << "Finish Setup" << "setup-status";
        QTest::newRow("Finish setup, unregistered Mac")
            << "device_not_approved" << QByteArray() << "Finish Setup" << "setup-status";
    }
    void remedyButtonsOpenTheirPages()
    {
        QFETCH(QString, raw);
        QFETCH(QByteArray, dotEnv);
        QFETCH(QString, button);
        QFETCH(QString, surface);
        removeDotEnv();
        if (!dotEnv.isEmpty())
            writeDotEnv(dotEnv);
        m_context->router.present(QStringLiteral("inbox"));
        QQmlEngine engine;
        m_context->provideTo(engine);
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Vorlix.UiKit\n"
                          "Window { width: 640; height: 120; visible: true\n"
                          "  property alias failure: row.failure\n"
                          "  ActionableFailureRow { id: row; width: parent.width } }\n",
                          QUrl(QStringLiteral("qrc:/account-wiring-test.qml")));
        std::unique_ptr<QObject> object(component.createWithInitialProperties(
            {{QStringLiteral("failure"), QVariant::fromValue(RelayFailure::refusal(raw))}}));
        QVERIFY2(object, qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(object.get());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QQuickItem *action = nullptr;
        for (auto *item : window->findChildren<QQuickItem *>()) {
            if (item->objectName().startsWith(QLatin1String("failure-action-")))
                action = item;
        }
        QVERIFY(action && action->isVisible());
        QCOMPARE(action->property("text").toString(), button);
        const QPointF centre = action->mapToScene(QPointF(action->width() / 2, action->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        QTRY_COMPARE(m_context->router.selectedSurface(), surface);
        removeDotEnv();
    }
};

VORLIX_TEST_MAIN_GUI(AccountWiringTest)
#include "AccountWiringTest.moc"
