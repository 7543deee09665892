/*
 * Checks how a session's identity state follows the stored token, explicit sign-in and sign-out,
 * and the relay's answer to /api/auth/me. A token alone gives an account id and Checking;
 * markSignedIn or a good reply leads to Validated. The relay peer, settings and machine store are
 * shared by the tests, while each test builds its own sessions. A session reads the token when it
 * is built, so a test saves the token before makeSession or calls refresh afterwards.
 */
#include "AccountTestSupport.h"
#include "support/AsyncWait.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <Account/AccountSession.h>
#include <Account/ActiveMachineStore.h>
#include <Account/RelaySettings.h>

#include <RelayClientCore/RelayAuthTokenStore.h>
#include <relay/RelayPeer.h>

#include <nlohmann/json.hpp>

#include <QSignalSpy>
#include <QTest>

using namespace AccountTestSupport;
using State = AccountSession::IdentityState;

class AccountSessionTest : public QObject {
    Q_OBJECT
private:
    RelayPeer m_relay;
    std::unique_ptr<RelaySettings> m_settings;
    std::unique_ptr<ActiveMachineStore> m_machines;

    // Dereferences the shared settings and machine store, so it works only once initTestCase has
    // created both.
    std::unique_ptr<AccountSession> makeSession()
    {
        return std::make_unique<AccountSession>(*m_settings, *m_machines);
    }
    // Counts what the spy caught, here accountChanged signals and not HTTP requests. The cast
    // gives QCOMPARE an int on both sides.
    static int signInPosts(const QSignalSpy &spy) { return int(spy.count()); }

private Q_SLOTS:
    void initTestCase()
    {
        useBuiltInBases();
        QVERIFY(m_relay.start());
        // Cleared before the settings are built, so that they do not start with a label stored
        // earlier.
        clearDefaults({QString::fromLatin1(RelaySettings::labelKey)});
        m_settings = std::make_unique<RelaySettings>(nullptr);
        // The trailing "/" is dropped before requests are built.
        QVERIFY(m_settings->applyCustomEndpoint(m_relay.baseUrl().toString() + "/"));
        m_machines = std::make_unique<ActiveMachineStore>(false, nullptr);
    }
    void init()
    {
        // Each test starts without a token, and its request counts start from zero.
        RelayAuthTokenStore::clear();
        m_relay.clearRoutes();
        m_relay.clearRequests();
    }

    void startsFromTheStoredToken()
    {
        auto none = makeSession();
        QVERIFY(!none->isSignedIn());
        QVERIFY(!none->accountID());
        QCOMPARE(none->identityState(), State::SignedOut);
        // With no token there is nothing to validate: the call completes without asking the relay.
        AsyncWait::wait(none->validateStoredIdentityAsync());
        QCOMPARE(m_relay.requests().size(), 0);

        RelayAuthTokenStore::save(tokenFor(42));
        auto signedIn = makeSession();
        QVERIFY(signedIn->isSignedIn());
        QCOMPARE(signedIn->accountID(), 42);
        // The token names the account, but no reply has confirmed it yet.
        QCOMPARE(signedIn->identityState(), State::Checking);
    }

    void refreshFollowsTheTokenFile()
    {
        RelayAuthTokenStore::save(tokenFor(42));
        auto session = makeSession();
        session->markSignedIn(42, QStringLiteral("Ann"), std::nullopt);
        session->refresh();
        QCOMPARE(session->identityState(), State::Validated);  // same user
        // A token for another user drops the earlier validation: the id becomes 43 at once, and
        // the state goes back to Checking.
        RelayAuthTokenStore::save(tokenFor(43));
        session->refresh();
        QCOMPARE(session->identityState(), State::Checking);
        QCOMPARE(session->accountID(), 43);
        RelayAuthTokenStore::clear();
        session->refresh();
        QCOMPARE(session->identityState(), State::SignedOut);
        QVERIFY(!session->isSignedIn());
    }

    void signingOutAnnouncesAndKeepsTheToken()
    {
        RelayAuthTokenStore::save(tokenFor(42));
        auto session = makeSession();
        session->setFirstMacBootstrapOffered(true);
        QSignalSpy bus(session.get(), &AccountSession::accountChanged);
        session->markSignedOut();
        QCOMPARE(signInPosts(bus), 1);
        QVERIFY(!session->firstMacBootstrapOffered());
        // Signing out resets the session's own state only; removing the stored token is a separate
        // step.
        QVERIFY(RelayAuthTokenStore::read());
        QCOMPARE(session->identityState(), State::SignedOut);
    }

    void signedInAlwaysNamesAnAccount()
    {
        auto session = makeSession();
        session->markSignedIn(std::nullopt, QStringLiteral("Ann"), std::nullopt);
        // With neither an id nor a stored token the call leaves the session signed out, even
        // though a name was given.
        QVERIFY(!session->isSignedIn());
        QCOMPARE(session->identityState(), State::SignedOut);
        // Without an id the stored token's is used.
        RelayAuthTokenStore::save(tokenFor(7));
        session->markSignedIn(std::nullopt, QStringLiteral("Ann"), QStringLiteral("ann@example.org"));
        QCOMPARE(session->accountID(), 7);
        QCOMPARE(session->identityState(), State::Validated);
        QCOMPARE(session->identityEmail(), QStringLiteral("ann@example.org"));
    }

    void validationConfirmsOnce()
    {
        RelayAuthTokenStore::save(tokenFor(42));
        m_relay.on("GET", "/api/auth/me",
                   RelayPeerReply::json(200, {{"id", 42}, {"username", "ann"}, {"email", "ann@example.org"}}).afterMs(100));
        auto session = makeSession();
        QSignalSpy bus(session.get(), &AccountSession::accountChanged);
        session->validateStoredIdentity();
        // The reply is delayed by 100 ms, so this second call comes while the first is still
        // pending. It must join or skip: one request and one accountChanged are expected in all.
        session->validateStoredIdentity();
        QVERIFY(TestWait::until([&] { return session->identityState() == State::Validated; }, 5000));
        QCOMPARE(m_relay.count("GET", "/api/auth/me"), 1);
        // The base was set with a trailing "/"; were it kept, the path would begin with two
        // slashes.
        QCOMPARE(m_relay.requests("GET", "/api/auth/me").at(0).path(), QStringLiteral("/api/auth/me"));
        QCOMPARE(session->identityName(), QStringLiteral("ann"));
        QCOMPARE(signInPosts(bus), 1);
        QVERIFY(!session->isValidatingIdentity());
    }

    void lateReplyAfterSignOutIsDropped()
    {
        RelayAuthTokenStore::save(tokenFor(42));
        m_relay.hold("GET", "/api/auth/me");
        auto session = makeSession();
        session->validateStoredIdentity();
        // The request has to be at the relay before the sign-out, or the reply would not be a late
        // one. That reply is a success for the same user 42, so the sign-out alone is the reason
        // to ignore it.
        QVERIFY(m_relay.waitForHeld(1));
        session->markSignedOut();
        m_relay.heldExchanges().at(0)->reply(RelayPeerReply::json(200, {{"id", 42}, {"username", "ann"}}));
        QVERIFY(TestWait::until([&] { return !session->isValidatingIdentity(); }, 5000));
        QCOMPARE(session->identityState(), State::SignedOut);
    }

    void failedValidationStaysChecking()
    {
        RelayAuthTokenStore::save(tokenFor(42));
        m_relay.on("GET", "/api/auth/me", RelayPeerReply::json(401, {{"error", "unauthorized"}}));
        auto session = makeSession();
        AsyncWait::wait(session->validateStoredIdentityAsync());
        // A 401 does not sign the user out: the session keeps its account and stays unconfirmed.
        QCOMPARE(session->identityState(), State::Checking);
        QVERIFY(session->isSignedIn());
    }
};

VORLIX_TEST_MAIN_CORE(AccountSessionTest)
#include "AccountSessionTest.moc"
