#include "account/AccountTestSupport.h"
#include "support/PollerDaemonHome.h"
#include "support/SupervisorRig.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <Supervision/StatusPoller.h>

#include <Account/AccountSession.h>
#include <Account/RelaySettings.h>
#include <DaemonProvisionCore/RegistrationLatch.h>
#include <RelayClientCore/RelayAuthTokenStore.h>
#include <relay/RelayPeer.h>

#include <nlohmann/json.hpp>

#include <QTest>

using namespace AccountTestSupport;
using Kind = AccountRegistrationState::Kind;

// A custom relay that the daemon's ".env" names, with a path prefix, is the
// relay of every client the app starts with: the health probe, the account,
// the registration of this Mac and the tool that pairs the daemon.
class StatusPollerCustomRelayTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        useBuiltInBases();
        m_bin = PollerDaemonHome::install();
        QVERIFY(!m_bin.isEmpty());
    }
    void cleanupTestCase() { QVERIFY(PollerDaemonHome::stopForGood(m_bin)); }

    void relayFromTheDaemonsEnvServesEveryClient_data()
    {
        QTest::addColumn<QHostAddress>("address");
        QTest::newRow("IPv4") << QHostAddress(QHostAddress::LocalHost);
        QTest::newRow("IPv6") << QHostAddress(QHostAddress::LocalHostIPv6);
    }
    void relayFromTheDaemonsEnvServesEveryClient()
    {
        QFETCH(QHostAddress, address);
        RelayPeer relay;
        QVERIFY(relay.start(0, address));
        relay.on("GET", "/prefix/api/health", RelayPeerReply::json(200, {{"ok", true}}));
        relay.on("GET", "/prefix/api/auth/me", RelayPeerReply::json(200, {{"id", 42}, {"username", "ann"}}));
        relay.on("POST", "/prefix/api/daemons/pair-init", RelayPeerReply::json(200, {{"token", "PAIRTOKEN1"}, {"expires_at", "2026-01-02T03:14:05Z"}}));
        relay.on("POST", "/prefix/api/daemons/pair", RelayPeerReply::json(200, {{"daemon_token", "tok-prefixed"}}));

        // A first start: nothing stored but the daemon's relay line.
        clearDefaults({QString::fromLatin1(RelaySettings::labelKey), QString::fromLatin1(RelaySettings::customURLKey)});
        QString ws = relay.baseUrl().toString();
        ws.replace(QLatin1String("http://"), QLatin1String("ws://"));
        writeDotEnv(("RELAY_URL=" + ws + "/prefix/daemon\n").toUtf8());
        RelayAuthTokenStore::save(tokenFor(42));
        const QString base = relay.baseUrl().toString() + QStringLiteral("/prefix");

        SupervisorRig rig;
        RelaySettings &settings = rig.context.relaySettings;
        QCOMPARE(settings.baseURLString(), base);
        // The start-up relay choice keeps the pin and measures it.
        rig.context.relayHealth.start();
        QVERIFY(relay.waitForRequests("GET", "/prefix/api/health", 1));
        QCOMPARE(settings.baseURLString(), base);
        QCOMPARE(settings.selectionReason(), QStringLiteral("custom-pin"));

        rig.context.accountSession.validateStoredIdentity();
        QVERIFY(relay.waitForRequests("GET", "/prefix/api/auth/me", 1));

        // Registration asks the relay for a pairing token; the tool pairs with it there.
        rig.poller.registration().autoRegisterIfNeeded();
        QVERIFY(TestWait::until(
            [&] {
                return rig.poller.accountRegistrationState().kind() != Kind::registering
                    && !RegistrationLatch::shared().isInFlight();
            },
            90000));
        QVERIFY2(rig.errors.isEmpty(), qPrintable(rig.errors.join(QLatin1Char('\n'))));
        QVERIFY2(rig.poller.accountRegistrationState().kind() == Kind::active,
                 qPrintable(rig.poller.accountRegistrationState().message()));
        QCOMPARE(relay.count("POST", "/prefix/api/daemons/pair-init"), 1);
        QCOMPARE(relay.requests("POST", "/prefix/api/daemons/pair").first().json().value("code", std::string()),
                 "PAIRTOKEN1");
        // The daemon keeps the same relay.
        QVERIFY2(readDotEnv().contains(("RELAY_URL=" + ws + "/prefix/daemon\n").toUtf8()), readDotEnv().constData());

        for (const RelayPeerRequest &request : relay.requests())
            QVERIFY2(request.encodedPath.startsWith("/prefix/"), request.encodedPath.constData());
    }

private:
    QString m_bin;
};

VORLIX_TEST_MAIN_CORE(StatusPollerCustomRelayTest)
#include "StatusPollerCustomRelayTest.moc"
