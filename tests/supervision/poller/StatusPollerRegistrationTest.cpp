/*
 * Checks how a status poller moves between registration kinds as the relay accepts, refuses or
 * withholds its requests. A test scripts the relay's replies first, then takes the poller from the
 * rig, triggers a step, waits for the state to settle, and compares the state with the requests
 * the relay recorded. The relay peer and the installed tool live for the whole class, while the
 * rig is rebuilt for each test. Stored credentials and the registration latch outlive a rig, so
 * init() puts them back to a known start and checks that the latch is free.
 */
#include "support/PollerDaemonHome.h"
#include "support/TestTime.h"
#include "account/AccountTestSupport.h"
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

#include <QFile>
#include <QTest>

using namespace AccountTestSupport;
using Kind = AccountRegistrationState::Kind;

// Registration of this Mac with the signed-in account against the loopback
// relay peer, pairing through the reference tool.
class StatusPollerRegistrationTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void refusedRegistrationOffersReplacement();
    void replacementPairsWithTheNewToken();
    void registrationPairsThroughTheTool();
    void probe_data();
    void probe();
    void probeWithoutCredentialFails();
    void bootstrapOfferRegistersOnce();
    void retriesAndNotificationsStartOneRegistration();
    void signInRearmsTheSteps();

    // Destroys the poller with its rig, so pointers from makePoller() end here. init() builds the
    // next rig.
    void cleanup() { m_rig.reset(); }

private:
    AccountSession &session() { return m_rig->context.accountSession; }
    // Returns the rig's own poller, not a new one, so the caller must not delete it. Every call
    // adds another connection, so a second call in one test would record each error twice. The
    // poller is also the connection's context object, which ends the connection when the rig goes.
    StatusPoller *makePoller()
    {
        StatusPoller *poller = &m_rig->poller;
        QObject::connect(poller, &StatusPoller::errorRaised, poller,
                         [this](const QString &message) { m_errors << message; });
        return poller;
    }
    // Ids count up from 11 and names from old-0: candidates(2) gives 11 "old-0" and 12 "old-1".
    // The replacement test depends on 12 being present and 99 being absent.
    static nlohmann::json candidates(int count)
    {
        nlohmann::json list = nlohmann::json::array();
        for (int i = 0; i < count; ++i)
            list.push_back({{"id", 11 + i}, {"machine_name", "old-" + std::to_string(i)},
                            {"last_seen_at", "2026-01-02T03:04:05Z"}});
        return list;
    }
    // Scripts the refusal that leads to the replaceNeeded kind, with the list of Macs that could
    // be replaced.
    void refusePairInit(int count)
    {
        m_relay.on("POST", "/api/daemons/pair-init",
                   RelayPeerReply::json(403, {{"error", "phone_pairing_required"}, {"recovery_candidates", candidates(count)}}));
    }
    // An unreadable log gives an empty array, so a contains() check on it fails in the ordinary
    // way.
    static QByteArray provisionLog()
    {
        QFile file(ProvisionLog::path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A final kind alone is not enough: the latch is shared by the whole process, and init() of
    // the next test requires it to be free. Waiting for both keeps one test's registration from
    // running into the next.
    static bool settled(const StatusPoller &poller)
    {
        return poller.accountRegistrationState().kind() != Kind::idle
            && poller.accountRegistrationState().kind() != Kind::registering && !RegistrationLatch::shared().isInFlight();
    }

    RelayPeer m_relay;
    QString m_bin;
    QStringList m_errors;
    std::unique_ptr<SupervisorRig> m_rig;
};

void StatusPollerRegistrationTest::initTestCase()
{
    useBuiltInBases();
    QVERIFY(m_relay.start());
    m_bin = PollerDaemonHome::install();
    QVERIFY(!m_bin.isEmpty());
}

void StatusPollerRegistrationTest::cleanupTestCase()
{
    QVERIFY(PollerDaemonHome::stopForGood(m_bin));
}

void StatusPollerRegistrationTest::init()
{
    m_relay.clearRoutes();
    m_relay.clearRequests();
    m_errors.clear();
    // Each test starts without a daemon credential, since others write DAEMON_TOKEN or pair for a
    // new one. Tests that need one call writeDotEnv() before they start the probe.
    removeDotEnv();
    // Saved before the rig is built, because the session is expected to be signed in as user 42
    // without a refresh.
    RelayAuthTokenStore::save(tokenFor(42));
    m_rig = std::make_unique<SupervisorRig>();
    QVERIFY(m_rig->context.relaySettings.applyCustomEndpoint(m_relay.baseUrl().toString()));
    QVERIFY(session().isSignedIn());
    // bootstrapOfferRegistersOnce() sets this flag. Were it still set here, a revoked probe could
    // start a registration instead of ending as revoked.
    QVERIFY(!session().firstMacBootstrapOffered());
    QVERIFY(!RegistrationLatch::shared().isInFlight());
}

// Follows a refused pair-init to the replacement offer: the four candidates reach the poller's
// state, the log names the count, and the request carries the account's token.
void StatusPollerRegistrationTest::refusedRegistrationOffersReplacement()
{
    refusePairInit(4);
    auto poller = makePoller();
    poller->registration().autoRegisterIfNeeded();  // signed in, no daemon credential
    // Compared with no wait in between, so the kind must change inside the call, before the relay
    // can answer.
    QCOMPARE(poller->accountRegistrationState().kind(), Kind::registering);
    QVERIFY(TestWait::until([&] { return settled(*poller); }, TestTime::ms(20000)));
    QCOMPARE(poller->accountRegistrationState().kind(), Kind::replaceNeeded);
    QCOMPARE(poller->accountRegistrationState().candidates().size(), 4);
    QCOMPARE(poller->accountRegistrationState().candidates().at(1).machineName, std::optional<QString>("old-1"));
    QCOMPARE(poller->registration().state().kindName(),
             QStringLiteral("replaceNeeded"));
    QVERIFY(provisionLog().contains("event=accountRegistrationStarted"));
    QVERIFY(provisionLog().contains("event=accountRegistrationNeedsReplacement candidates=4"));
    const auto sent = m_relay.requests("POST", "/api/daemons/pair-init").first();
    QCOMPARE(sent.header("Authorization"), "Bearer " + tokenFor(42).toUtf8());
    QVERIFY(sent.json().contains("machine_uuid"));

    // Automatic registration runs once per sign-in.
    poller->registration().autoRegisterIfNeeded();
    // Keeps the event loop running so that a wrongly started second request would have time to
    // arrive and raise the count.
    TestWait::run(100);
    QCOMPARE(m_relay.count("POST", "/api/daemons/pair-init"), 1);
}

// Walks one offer through three attempts: an unknown id, a refusal by the relay, and a success.
// The state has to stay replaceNeeded after the first two, or the later attempts would have
// nothing to choose from.
void StatusPollerRegistrationTest::replacementPairsWithTheNewToken()
{
    refusePairInit(2);
    auto poller = makePoller();
    poller->registration().autoRegisterIfNeeded();
    QVERIFY(TestWait::until([&] { return settled(*poller); }, TestTime::ms(20000)));
    QCOMPARE(poller->accountRegistrationState().kind(), Kind::replaceNeeded);

    // A Mac that is not among the candidates is not replaced.
    poller->registration().replaceMac(99, QString());
    QVERIFY(!poller->registration().macReplacementInFlight());

    // The relay wants a fresh password: the error is shown, the choice stays.
    m_relay.on("POST", "/api/daemons/replace",
               RelayPeerReply::json(403, {{"error", "recent_authentication_required"}}));
    poller->registration().replaceMac(12, QStringLiteral("secret-pw"));
    QVERIFY(poller->registration().macReplacementInFlight());
    QVERIFY(TestWait::until([&] { return !poller->registration().macReplacementInFlight(); }, TestTime::ms(20000)));
    QCOMPARE(poller->registration().macReplacementError(),
             std::optional<QString>("Sign in again, or enter your account password to replace this computer."));
    QCOMPARE(poller->accountRegistrationState().kind(), Kind::replaceNeeded);
    QCOMPARE(m_relay.requests("POST", "/api/daemons/replace").first().json().value("password", std::string()),
             "secret-pw");

    // Replaced: the new daemon token is applied through the tool.
    m_relay.on("POST", "/api/daemons/replace", RelayPeerReply::json(200, {{"daemon_token", "tok-replaced"}}));
    poller->registration().replaceMac(12, QString());
    // The error from the refused attempt must be gone as soon as the new one starts, before any
    // reply.
    QCOMPARE(poller->registration().macReplacementError(), std::nullopt);
    // The limit is longer than for the refusal because success includes a run of the tool, not
    // just a relay reply.
    QVERIFY(TestWait::until([&] { return !poller->registration().macReplacementInFlight(); }, TestTime::ms(90000)));
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QCOMPARE(poller->accountRegistrationState().kind(), Kind::active);
    QCOMPARE(DaemonTool::localDaemonToken(), std::optional<QString>("tok-replaced"));
    // Two replace requests are recorded by now. The first carried the password, so the check for
    // its absence has to read the last.
    const nlohmann::json body = m_relay.requests("POST", "/api/daemons/replace").last().json();
    QCOMPARE(body.value("old_daemon_id", 0), 12);
    QVERIFY(!body.contains("password"));  // an empty password is not sent
    QVERIFY(body.contains("machine_name"));
}

// Traces the whole exchange: pair-init hands out PAIRTOKEN1, the pair request must bring it back
// as its code, and the daemon_token in that reply must end up as the local credential.
void StatusPollerRegistrationTest::registrationPairsThroughTheTool()
{
    m_relay.on("POST", "/api/daemons/pair-init",
               RelayPeerReply::json(200, {{"token", "PAIRTOKEN1"}, {"expires_at", "2026-01-02T03:14:05Z"}}));
    m_relay.on("POST", "/api/daemons/pair", RelayPeerReply::json(200, {{"daemon_token", "tok-registered"}}));
    auto poller = makePoller();
    poller->registration().autoRegisterIfNeeded();
    QVERIFY(TestWait::until([&] { return settled(*poller); }, TestTime::ms(90000)));
    QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(QLatin1Char('\n'))));
    QCOMPARE(poller->accountRegistrationState().kind(), Kind::active);
    QCOMPARE(m_relay.requests("POST", "/api/daemons/pair").first().json().value("code", std::string()), "PAIRTOKEN1");
    QCOMPARE(DaemonTool::localDaemonToken(), std::optional<QString>("tok-registered"));
    QVERIFY(provisionLog().contains("event=accountRegistrationFinished paired=true"));
    QVERIFY(!poller->shouldShowPairChecklist());  // registration pairs quietly
}

// The account is user 42, so the same reply is active for user_id 42 and failed for 99. The
// expected kind travels as an int, and probe() casts the actual kind to match.
void StatusPollerRegistrationTest::probe_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    const QString foreign = QStringLiteral("This computer is registered to a different account. Sign in to its original "
                                           "account; it cannot be claimed by this account.");
    QTest::newRow("own account") << 200 << QByteArray(R"({"user_id":42,"daemon_id":7,"revoked":false})")
                                 << int(Kind::active) << "";
    QTest::newRow("other account") << 200 << QByteArray(R"({"user_id":99,"daemon_id":7,"revoked":false})")
                                   << int(Kind::failed) << foreign;
    QTest::newRow("revoked") << 200 << QByteArray(R"({"user_id":42,"daemon_id":7,"revoked":true})")
                             << int(Kind::revoked) << "";
    // A 401 counts as a revoked registration, with no message. A 500 says nothing about the
    // registration, so it is a failure, and the relay's error text "boom" is added to the message.
    QTest::newRow("401") << 401 << QByteArray(R"({"error":"unauthorized"})") << int(Kind::revoked) << "";
    QTest::newRow("500") << 500 << QByteArray(R"({"error":"boom"})") << int(Kind::failed)
                         << "Couldn't verify this computer's account registration: boom";
}

void StatusPollerRegistrationTest::probe()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, kind);
    QFETCH(QString, message);
    writeDotEnv("DAEMON_TOKEN=tok-probe\n");
    m_relay.on("GET", "/api/daemons/whoami", RelayPeerReply::jsonText(status, body));
    auto poller = makePoller();
    poller->registration().probeExistingIfNeeded();
    // Waits just for idle to end. No bootstrap was offered, so a registration must not start, and
    // the first kind seen has to be the final one.
    QVERIFY(TestWait::until([&] { return poller->accountRegistrationState().kind() != Kind::idle; }, TestTime::ms(20000)));
    QCOMPARE(int(poller->accountRegistrationState().kind()), kind);
    QCOMPARE(poller->accountRegistrationState().message(), message);
    QCOMPARE(m_relay.requests("GET", "/api/daemons/whoami").first().header("Authorization"),
             QByteArray("Bearer tok-probe"));
    // One check until re-armed.
    poller->registration().probeExistingIfNeeded();
    TestWait::run(100);
    QCOMPARE(m_relay.count("GET", "/api/daemons/whoami"), 1);
}

// With no credential the probe fails inside the call: the state is compared without waiting, and
// the relay must have received nothing.
void StatusPollerRegistrationTest::probeWithoutCredentialFails()
{
    auto poller = makePoller();
    poller->registration().probeExistingIfNeeded();
    QCOMPARE(poller->accountRegistrationState(),
             AccountRegistrationState::failed(QStringLiteral(
                 "This computer reports a registration but its local credential is missing. Re-register from the account "
                 "device list.")));
    QCOMPARE(m_relay.requests().size(), 0);
}

// With the bootstrap offered, a revoked answer leads to an automatic registration instead of the
// revoked kind. Here that registration is refused with one candidate, which gives replaceNeeded.
void StatusPollerRegistrationTest::bootstrapOfferRegistersOnce()
{
    writeDotEnv("DAEMON_TOKEN=tok-dead\n");
    session().setFirstMacBootstrapOffered(true);
    m_relay.on("GET", "/api/daemons/whoami", RelayPeerReply::json(200, {{"user_id", 42}, {"revoked", true}}));
    refusePairInit(1);
    auto poller = makePoller();
    poller->registration().probeExistingIfNeeded();
    QVERIFY(m_relay.waitForRequests("POST", "/api/daemons/pair-init", 1, TestTime::ms(20000)));
    QVERIFY(TestWait::until([&] { return settled(*poller); }, TestTime::ms(20000)));
    QCOMPARE(poller->accountRegistrationState().kind(), Kind::replaceNeeded);
    // Once an automatic registration ran, the same answer means revoked.
    poller->registration().applyProbe(AccountRegistrationProbe::revoked);
    QCOMPARE(poller->accountRegistrationState().kind(), Kind::revoked);
    QCOMPARE(m_relay.count("POST", "/api/daemons/pair-init"), 1);
}

// Holding the pair-init reply keeps the first registration in flight while a retry and a second
// remedy arrive. Both must join it or be dropped, so the relay sees one request.
void StatusPollerRegistrationTest::retriesAndNotificationsStartOneRegistration()
{
    m_relay.hold("POST", "/api/daemons/pair-init");
    auto poller = makePoller();
    // Called on the context's remedies, not on the poller, so it also shows that the poller reacts
    // to them.
    m_rig->context.relayErrorRemedies.registerThisMac();
    QVERIFY(m_relay.waitForHeld(1, TestTime::ms(20000)));
    QCOMPARE(poller->accountRegistrationState().kind(), Kind::registering);
    poller->registration().retry();
    m_rig->context.relayErrorRemedies.registerThisMac();
    TestWait::run(200);
    QCOMPARE(m_relay.count("POST", "/api/daemons/pair-init"), 1);

    // A relay check while registering changes nothing.
    poller->registration().applyProbe(AccountRegistrationProbe::active);
    QCOMPARE(poller->accountRegistrationState().kind(), Kind::registering);

    // Releases the held request. This refusal names another account, so it ends in the same
    // message as the "other account" probe row and not in a replacement offer.
    m_relay.heldExchanges().first()->reply(
        RelayPeerReply::json(403, {{"error", "machine_registered_to_another_account"}}));
    QVERIFY(TestWait::until([&] { return settled(*poller); }, TestTime::ms(20000)));
    QCOMPARE(poller->accountRegistrationState().message(),
             QStringLiteral("This computer is registered to a different account. Sign in to its original account; it "
                            "cannot be claimed by this account."));
}

// A sign-in must allow the relay check to run again, although the first probe has already used up
// its single attempt.
void StatusPollerRegistrationTest::signInRearmsTheSteps()
{
    writeDotEnv("DAEMON_TOKEN=tok-probe\n");
    m_relay.on("GET", "/api/daemons/whoami", RelayPeerReply::json(200, {{"user_id", 42}, {"revoked", false}}));
    auto poller = makePoller();
    poller->registration().probeExistingIfNeeded();
    QVERIFY(poller->registration().probeAttempted());
    Q_EMIT session().accountChanged();
    // The poll the sign-in starts runs the relay check again for the paired
    // daemon: the check was re-armed (the re-armed state itself can last less
    // than one turn of the event loop on a fast machine).
    QVERIFY(m_relay.waitForRequests("GET", "/api/daemons/whoami", 2, TestTime::ms(30000)));
    // The daemon has a credential and the relay reports it active, so the sign-in must not lead to
    // an automatic registration.
    QVERIFY(!poller->registration().registrationAttempted());
}

VORLIX_TEST_MAIN_CORE(StatusPollerRegistrationTest)
#include "StatusPollerRegistrationTest.moc"
