/*
 * Drives the account store through sign-in, device approval, session restore and registration
 * checks against a local relay peer. A sign-in first gets an account token, then enrols this
 * device; a pending device waits to be vouched for by the local daemon or approved by the relay,
 * and once it is approved the tasks load. Settings, machine store and session are built once and
 * shared by the tests, so init() signs out and clears routes, requests and the enrolment gate
 * before each one. Tests script the relay before they start a store, then check the store's state,
 * the session, the saved token and the requests the relay received.
 */
#include "AccountTestSupport.h"
#include "support/AsyncWait.h"
#include "support/DaemonFixture.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <Account/AccountSession.h>
#include <Account/ActiveMachineStore.h>
#include <Account/AppleWebSignInError.h>
#include <Account/GoogleSignInError.h>
#include <Account/RelayAccountStore.h>
#include <Account/RelaySettings.h>
#include <Foundation/LanguageManager.h>

#include <RelayClientCore/EnrollmentRetryGate.h>
#include <RelayClientCore/RelayAuthTokenStore.h>
#include <relay/RelayPeer.h>

#include <nlohmann/json.hpp>

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QTest>

using namespace AccountTestSupport;
using Auth = RelayAccountStore::AuthKind;

namespace {
// The id matches the user_id claim in tokenFor(42), so the relay's user and the token's owner
// agree.
nlohmann::json user() { return {{"id", 42}, {"username", "ann"}, {"email", "ann@example.org"}}; }
} // namespace

class RelayAccountStoreTest : public QObject {
    Q_OBJECT
private:
    RelayPeer m_relay;
    std::unique_ptr<RelaySettings> m_settings;
    std::unique_ptr<ActiveMachineStore> m_machines;
    // Built from the settings and machine store above. Members are destroyed in reverse order, so
    // declaring it last makes the session go before the two objects it was given.
    std::unique_ptr<AccountSession> m_session;

    std::unique_ptr<RelayAccountStore> makeStore()
    {
        auto store =
            std::make_unique<RelayAccountStore>(m_relay.baseUrl(), RelayClient::Credential::keychain(), *m_session);
        // Limits the wait for a pending device to 1500 ms and polls every 200 ms, so tests that
        // run into the limit stay short while still seeing several polls.
        store->setVouchTiming(std::chrono::milliseconds(1500), std::chrono::milliseconds(200));
        return store;
    }
    // Scripts a whole sign-in in which only the enrolment reply varies. Login and enrolment return
    // different tokens for the same user, and a null pairingMode leaves the key out. The status
    // route keeps answering "pending", so approval can come only from the enrolment reply or the
    // local daemon. Calling this again replaces earlier replies for the same routes, which lets a
    // test change the relay's mind halfway.
    void scriptSignIn(const QString &status, const char *pairingMode = nullptr, bool withRequestId = true)
    {
        m_relay.on("POST", "/api/auth/login", RelayPeerReply::json(200, {{"token", tokenFor(42).toStdString()}, {"user", user()}}));
        m_relay.on("GET", "/api/auth/me", RelayPeerReply::json(200, user()));
        nlohmann::json enrol{{"status", status.toStdString()}, {"token", tokenFor(42, "enrolled").toStdString()}};
        if (withRequestId)
            enrol["requestId"] = "req-1";
        if (pairingMode)
            enrol["pairingMode"] = pairingMode;
        m_relay.on("POST", "/api/devices/enroll", RelayPeerReply::json(200, enrol));
        m_relay.on("GET", "/api/devices/status", RelayPeerReply::json(200, {{"status", "pending"}}));
        m_relay.on("GET", "/api/tasks", RelayPeerReply::json(200, {{"tasks", nlohmann::json::array()}}));
    }
    static void waitFor(const RelayAccountStore &store, Auth kind, int ms = 10000)
    {
        QVERIFY2(TestWait::until([&] { return store.authKind() == kind; }, ms),
                 qPrintable(QStringLiteral("auth is %1: %2").arg(int(store.authKind())).arg(store.authMessage())));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The order matters: the base addresses are set before RelaySettings is built, and the
        // relay must be running before its address is applied as the custom endpoint. The session
        // comes last because it takes both the settings and the machine store.
        useBuiltInBases();
        QVERIFY(m_relay.start());
        m_settings = std::make_unique<RelaySettings>(nullptr);
        QVERIFY(m_settings->applyCustomEndpoint(m_relay.baseUrl().toString()));
        m_machines = std::make_unique<ActiveMachineStore>(false, nullptr);
        m_session = std::make_unique<AccountSession>(*m_settings, *m_machines);
    }
    void init()
    {
        // Signing out first removes a token left by an earlier test, which would otherwise make a
        // new store start in CheckingStoredSession. Requests are cleared at the end, so whatever
        // this logout sends isn't counted by the test.
        RelayClient(m_relay.baseUrl(), RelayClient::Credential::keychain()).logout();
        clearDefaults({QString::fromLatin1(EnrollmentRetryGate::defaultsKey)});
        m_session->markSignedOut();
        m_relay.clearRoutes();
        m_relay.clearRequests();
    }

    void startsFromTheStoredToken()
    {
        QCOMPARE(makeStore()->authKind(), Auth::LoggedOut);
        RelayAuthTokenStore::save(tokenFor(42));
        // Building a store with a saved token only puts it in the checking state; the check itself
        // starts with restoreStoredSessionAsync(). A store given its token directly, as below,
        // counts as authenticated at once.
        QCOMPARE(makeStore()->authKind(), Auth::CheckingStoredSession);
        RelayAccountStore proof(m_relay.baseUrl(), RelayClient::Credential::withToken(QStringLiteral("daemon")), *m_session);
        QCOMPARE(proof.authKind(), Auth::Authenticated);
        QCOMPARE(proof.authName(), QStringLiteral("daemon-token session"));
        QVERIFY(proof.isProofSession());
    }

    void loginApprovedLoadsTasks()
    {
        scriptSignIn(QStringLiteral("approved"), "bootstrap");
        auto store = makeStore();
        // Two spaces count as a username, since only a truly empty field is refused. The last
        // check of this test confirms that the relay received them unchanged.
        AsyncWait::wait(store->loginAsync(QStringLiteral("  "), QStringLiteral("pw")));  // not trimmed
        QCOMPARE(store->authKind(), Auth::Authenticated);
        QCOMPARE(store->authName(), QStringLiteral("ann"));
        QVERIFY(store->tasksState().isEmpty());
        QCOMPARE(m_session->accountID(), 42);
        QVERIFY(m_session->firstMacBootstrapOffered());
        QCOMPARE(m_relay.requests("POST", "/api/auth/login").at(0).json().value("username", std::string()), std::string("  "));
    }

    void loginFailures()
    {
        auto store = makeStore();
        // An empty password is refused before anything is sent. That is why the login count below
        // is 1 after two attempts.
        AsyncWait::wait(store->loginAsync(QStringLiteral("ann"), QString()));
        QCOMPARE(store->authMessage(), QStringLiteral("Enter a username and password."));
        m_relay.on("POST", "/api/auth/login", RelayPeerReply::json(401, {{"error", "invalid"}}));
        AsyncWait::wait(store->loginAsync(QStringLiteral("ann"), QStringLiteral("wrong")));
        QCOMPARE(store->authMessage(), QStringLiteral("Wrong username or password."));
        QCOMPARE(m_relay.count("POST", "/api/auth/login"), 1);
        store->clearFailure();
        QCOMPARE(store->authKind(), Auth::LoggedOut);
    }

    void approvalOutcomes_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("pairingMode");
        QTest::addColumn<bool>("requestId");
        QTest::addColumn<int>("auth");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("signedIn");
        // Phone pairing is a waiting state and not a failure: it has no message, and the session
        // isn't signed in yet. In the failed rows the session is signed in all the same, because
        // the account login succeeded and only the device approval did not.
        QTest::newRow("phone pairing") << "pending" << "phone_qr" << true << int(Auth::NeedsPhonePairing) << "" << false;
        QTest::newRow("denied") << "denied" << "" << true << int(Auth::Failed)
                                << "This computer's old device request was denied. Pair or repair its local daemon, then sign in again."
                                << true;
        QTest::newRow("unknown status") << "weird" << "" << true << int(Auth::Failed)
                                        << "This computer could not complete device approval." << true;
        // A pending reply without a request id ends with the same message as a wait that ran out
        // of time.
        QTest::newRow("pending without request")
            << "pending" << "" << false << int(Auth::Failed) << RelayAccountStore::daemonVerificationFailedText() << true;
    }
    void approvalOutcomes()
    {
        QFETCH(QString, status);
        QFETCH(QString, pairingMode);
        QFETCH(bool, requestId);
        QFETCH(int, auth);
        QFETCH(QString, message);
        QFETCH(bool, signedIn);
        // The bytes from toUtf8() live only until the end of this statement. The conversion
        // therefore has to stay inside the call; a pointer saved on an earlier line would dangle.
        scriptSignIn(status, pairingMode.isEmpty() ? nullptr : pairingMode.toUtf8().constData(), requestId);
        // Starts as true so that the last check proves the sign-in reset it. None of these rows
        // carries the "bootstrap" pairing mode that turns it on.
        m_session->setFirstMacBootstrapOffered(true);
        auto store = makeStore();
        AsyncWait::wait(store->loginAsync(QStringLiteral("ann"), QStringLiteral("pw")));
        QCOMPARE(int(store->authKind()), auth);
        QCOMPARE(store->authMessage(), message);
        QCOMPARE(m_session->isSignedIn(), signedIn);
        QVERIFY(!m_session->firstMacBootstrapOffered());
    }

    void rateLimitedEnrolment()
    {
        scriptSignIn(QStringLiteral("approved"));
        // Replaces the approved enrolment just scripted. The 42 in the expected message comes from
        // the Retry-After header, as the body holds no number.
        m_relay.on("POST", "/api/devices/enroll",
                   RelayPeerReply::json(429, {{"error", "rate_limited"}}).withHeader("Retry-After", "42"));
        auto store = makeStore();
        AsyncWait::wait(store->loginAsync(QStringLiteral("ann"), QStringLiteral("pw")));
        QCOMPARE(store->authMessage(), QStringLiteral("Too many device enrollment attempts. Try again in 42 seconds."));
    }

    void pendingDeviceIsVouchedByTheLocalDaemon()
    {
        DaemonFixture daemon;
        QVERIFY2(daemon.start({QStringLiteral("VORLIX_DAEMON_SELF_VOUCH=approve")}), qPrintable(daemon.log()));
        scriptSignIn(QStringLiteral("pending"));
        auto store = makeStore();
        AsyncWait::wait(store->loginAsync(QStringLiteral("ann"), QStringLiteral("pw")), std::chrono::seconds(30));
        QCOMPARE(store->authKind(), Auth::Authenticated);
        QVERIFY(store->tasksState().isEmpty());
        QVERIFY(m_session->isSignedIn());
        // The daemon's answer decided it: the relay still calls the device pending.
        QCOMPARE(m_relay.count("GET", "/api/devices/status"), 0);
    }

    void daemonThatDoesNotVouchLeavesTheDevicePending()
    {
        DaemonFixture daemon;
        QVERIFY2(daemon.start(), qPrintable(daemon.log()));
        scriptSignIn(QStringLiteral("pending"));
        auto store = makeStore();
        AsyncWait::wait(store->loginAsync(QStringLiteral("ann"), QStringLiteral("pw")), std::chrono::seconds(30));
        QCOMPARE(store->authMessage(), RelayAccountStore::daemonVerificationFailedText());
        // The daemon runs but was not told to vouch, so the store keeps asking the relay until the
        // 1500 ms are used up. At 200 ms apart there is room for about seven polls; asking for
        // only two leaves slack for a slow machine.
        QVERIFY(m_relay.count("GET", "/api/devices/status") >= 2);
    }

    void pendingDeviceWithoutDaemonFails()
    {
        scriptSignIn(QStringLiteral("pending"));
        auto store = makeStore();
        QElapsedTimer clock;
        clock.start();
        AsyncWait::wait(store->loginAsync(QStringLiteral("ann"), QStringLiteral("pw")), std::chrono::seconds(30));
        QCOMPARE(store->authMessage(), RelayAccountStore::daemonVerificationFailedText());
        // The failure must come from the wait running out. Finishing sooner would mean the store
        // gave up without giving the device its full 1500 ms.
        QVERIFY(clock.elapsed() >= 1500);
        QVERIFY(m_relay.count("GET", "/api/devices/status") >= 2);
    }

    void signingOutEndsTheVouchWait()
    {
        scriptSignIn(QStringLiteral("pending"));
        auto store = makeStore();
        // Thirty seconds is far longer than the test runs, so the wait can't end by itself. Only
        // logout() can explain why the polling stops.
        store->setVouchTiming(std::chrono::seconds(30), std::chrono::milliseconds(300));
        // Started without waiting for it, so that the test can sign out in the middle. The next
        // line holds until the first status poll has arrived, which proves the wait is under way.
        store->login(QStringLiteral("ann"), QStringLiteral("pw"));
        QVERIFY(m_relay.waitForRequests("GET", "/api/devices/status", 1));
        store->logout();
        QCOMPARE(store->authKind(), Auth::LoggedOut);
        const int asked = m_relay.count("GET", "/api/devices/status");
        TestWait::run(1000);
        // One extra request is allowed because a poll may already be on its way when logout()
        // runs. Polling that went on every 300 ms would add about three in this second.
        QVERIFY(m_relay.count("GET", "/api/devices/status") <= asked + 1);
        QCOMPARE(store->authKind(), Auth::LoggedOut);
        QVERIFY(!RelayAuthTokenStore::read());
    }

    void offlineRestoreKeepsTheToken()
    {
        RelayAuthTokenStore::save(tokenFor(42));
        // The connection is dropped without an answer, which says nothing about whether the token
        // is still good. It is therefore kept, and the same store can try again later.
        m_relay.on("GET", "/api/auth/me", RelayPeerReply::drop());
        auto store = makeStore();
        AsyncWait::wait(store->restoreStoredSessionAsync());
        QCOMPARE(store->authKind(), Auth::Failed);
        QCOMPARE(store->authMessage(), RelayAccountStore::unreachableText());
        QCOMPARE(store->authFailure(), RelayAccountStore::FailureKind::RelayUnreachable);
        QCOMPARE(RelayAuthTokenStore::read(), tokenFor(42));
        // The relay is back: the same store restores the session.
        scriptSignIn(QStringLiteral("approved"));
        AsyncWait::wait(store->restoreStoredSessionAsync());
        QCOMPARE(store->authKind(), Auth::Authenticated);
    }

    void refusedRestoreExpiresTheSession()
    {
        RelayAuthTokenStore::save(tokenFor(42));
        // This refusal does mean that the session has ended, so the token is deleted. A 401 with
        // other words is handled differently, as the "daemon token unknown" row further down
        // shows.
        m_relay.on("GET", "/api/auth/me", RelayPeerReply::json(401, {{"error", "unauthorized"}}));
        auto store = makeStore();
        AsyncWait::wait(store->restoreStoredSessionAsync());
        QCOMPARE(store->authMessage(), RelayAccountStore::sessionExpiredText());
        QCOMPARE(store->authFailure(), RelayAccountStore::FailureKind::SessionExpired);
        QVERIFY(!RelayAuthTokenStore::read());
        // Not retryable: nothing is sent again.
        AsyncWait::wait(store->restoreStoredSessionAsync());
        QCOMPARE(m_relay.count("GET", "/api/auth/me"), 1);
    }

    // A refusal that names no expired session (the relay does not know this
    // computer's daemon token) is what the relay said: worded as its rule, the
    // token kept, the check offered again; never an unreachable relay.
    void restoreRefusedForAnotherReasonSaysWhy_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");
        // The status alone doesn't decide: this is also a 401, yet its words don't speak of an
        // expired session, so the token must survive.
        QTest::newRow("daemon token unknown") << 401 << QStringLiteral("unknown daemon token");
        QTest::newRow("forbidden with words") << 403 << QStringLiteral("account suspended");
    }
    void restoreRefusedForAnotherReasonSaysWhy()
    {
        QFETCH(int, status);
        QFETCH(QString, error);
        RelayAuthTokenStore::save(tokenFor(42));
        m_relay.on("GET", "/api/auth/me", RelayPeerReply::json(status, {{"error", error.toStdString()}}));
        auto store = makeStore();
        AsyncWait::wait(store->restoreStoredSessionAsync());
        QCOMPARE(store->authKind(), Auth::Failed);
        QCOMPARE(store->authFailure(), RelayAccountStore::FailureKind::RelayRefused);
        QCOMPARE(store->authMessage(), RelayFailure::refusal(error, status).text());
        QVERIFY(store->authMessage() != RelayAccountStore::unreachableText());
        QCOMPARE(RelayAuthTokenStore::read(), tokenFor(42));
        // Checked again once the relay takes it.
        scriptSignIn(QStringLiteral("approved"));
        AsyncWait::wait(store->restoreStoredSessionAsync());
        QCOMPARE(store->authKind(), Auth::Authenticated);
    }

    void recheckAfterPairingEnrolsAfresh()
    {
        scriptSignIn(QStringLiteral("pending"), "phone_qr");
        auto store = makeStore();
        AsyncWait::wait(store->loginAsync(QStringLiteral("ann"), QStringLiteral("pw")));
        QCOMPARE(store->authKind(), Auth::NeedsPhonePairing);
        // Clearing a failure must not leave the pairing state, since the device is still waiting
        // for the phone.
        store->clearFailure();
        QCOMPARE(store->authKind(), Auth::NeedsPhonePairing);
        scriptSignIn(QStringLiteral("approved"));
        // Returns before the new enrolment is done, so the state is polled next. The count of 2 is
        // one enrolment from the login and one from this recheck, so the earlier pending answer
        // isn't reused.
        store->recheckAfterLocalPairing();
        waitFor(*store, Auth::Authenticated);
        QCOMPARE(m_relay.count("POST", "/api/devices/enroll"), 2);
    }

    void cancelledWebSignInIsSilent()
    {
        auto store = makeStore();
        // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
        // exception is then held in the returned task and comes out where the store awaits it,
        // instead of being thrown by the call itself.
        store->setAppleSignIn([]() -> QCoro::Task<QString> {
            throw AppleWebSignInError(AppleWebSignInError::Kind::Cancelled);
            co_return QString();
        });
        AsyncWait::wait(store->signInWithAppleAsync());
        QCOMPARE(store->authKind(), Auth::LoggedOut);
        store->setGoogleSignIn([]() -> QCoro::Task<QString> {
            throw GoogleSignInError(GoogleSignInError::Kind::Cancelled);
            co_return QString();
        });
        AsyncWait::wait(store->signInWithGoogleAsync());
        QCOMPARE(store->authKind(), Auth::LoggedOut);
        store->setGoogleSignIn([]() -> QCoro::Task<QString> {
            // Unlike a cancelled sign-in, which returns to LoggedOut without a word, a missing ID
            // token is a real failure and has to be shown.
            throw GoogleSignInError(GoogleSignInError::Kind::NoIdToken);
            co_return QString();
        });
        AsyncWait::wait(store->signInWithGoogleAsync());
        QCOMPARE(store->authMessage(), QStringLiteral("Google didn't return an ID token."));
    }

    void appleTokenSignsIn()
    {
        scriptSignIn(QStringLiteral("approved"));
        auto store = makeStore();
        // The Apple flow hands back the account token itself, so no sign-in route is scripted for
        // it and the store goes on to ask the relay who the user is. The Google flow returns an ID
        // token that must first be exchanged at /api/auth/google.
        store->setAppleSignIn([]() -> QCoro::Task<QString> { co_return tokenFor(42); });
        AsyncWait::wait(store->signInWithAppleAsync());
        QCOMPARE(store->authKind(), Auth::Authenticated);
        QCOMPARE(m_relay.count("GET", "/api/auth/me"), 1);
    }

    // The browser flow may end after its page's store is gone: the relay's
    // account token is saved all the same.
    void webSignInKeepsItsTokenWithoutItsStore_data()
    {
        QTest::addColumn<bool>("apple");
        QTest::newRow("Apple") << true;
        QTest::newRow("Google") << false;
    }
    void webSignInKeepsItsTokenWithoutItsStore()
    {
        QFETCH(bool, apple);
        scriptSignIn(QStringLiteral("approved"));
        m_relay.on("POST", "/api/auth/google",
                   RelayPeerReply::json(200, {{"token", tokenFor(42).toStdString()}, {"user", user()}}));
        auto store = makeStore();
        // The user finishes in the browser a little later.
        const auto browser = [](QString result) -> QCoro::Task<QString> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(300));
            co_return result;
        };
        if (apple) {
            store->setAppleSignIn([browser] { return browser(tokenFor(42)); });
            store->signInWithApple();
        } else {
            store->setGoogleSignIn([browser] { return browser(QStringLiteral("google-id-token")); });
            store->signInWithGoogle();
        }
        // Confirms that the browser step is still open, so the reset on the next line really
        // destroys the store in the middle of a sign-in. After that there is no task to wait on,
        // so the saved token is polled for, and the shared session must be signed in as well.
        QCOMPARE(store->authKind(), Auth::Authenticating);
        store.reset();
        QVERIFY(TestWait::until([] { return RelayAuthTokenStore::read() == tokenFor(42); }, 5000));
        QVERIFY(m_session->isSignedIn());
        if (!apple) {
            const auto sent = m_relay.requests("POST", "/api/auth/google");
            QCOMPARE(sent.size(), 1);
            QCOMPARE(sent.at(0).json().value("id_token", std::string()), std::string("google-id-token"));
        }
    }

    void registrationValidation_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("key");  // empty: valid
        QTest::newRow("no dot after @") << "a@b" << "12345678" << "12345678" << "please_enter_a_valid_email_address";
        // Spaces and tabs around the address are ignored when it is checked, unlike the username
        // at login, which is sent untouched.
        QTest::newRow("valid, padded") << " \ta@b.c " << "12345678" << "12345678" << "";
        QTest::newRow("short password") << "a@b.c" << "1234567" << "1234567" << "password_must_be_at_least_8_characters";
        // Each "e" with a combining accent is two code units but one visible character. Four of
        // them plus "abcd" are 12 units and 8 characters, and the password is accepted.
        QTest::newRow("8 graphemes") << "a@b.c" << QString::fromUtf8("e\u0301e\u0301e\u0301e\u0301") + "abcd"
                                     << QString::fromUtf8("e\u0301e\u0301e\u0301e\u0301") + "abcd" << "";
        QTest::newRow("mismatch") << "a@b.c" << "12345678" << "12345679" << "passwords_don_t_match";
        // Three things are wrong here: the address, the length and the confirmation. Only one
        // problem is reported, and the address comes first.
        QTest::newRow("bad email and mismatch") << "nope" << "1" << "2" << "please_enter_a_valid_email_address";
    }
    void registrationValidation()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(QString, key);
        const auto problem = RelayAccountStore::registrationValidationError(email, password, confirm);
        QCOMPARE(problem.has_value(), !key.isEmpty());
        if (problem)
            QCOMPARE(*problem, LanguageManager::shared().L(QStringLiteral("macos.account_sign_in_page.") + key));
    }

    void registrationErrors_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("key");
        // The words are tested from most to least specific. "password-mismatch" also contains
        // "password", so the mismatch has to win, and in the next row "password" wins over
        // "email".
        QTest::newRow("mismatch") << 400 << "password-mismatch" << "passwords_don_t_match";
        QTest::newRow("password and email") << 400 << "bad password for email" << "password_must_be_at_least_8_characters";
        QTest::newRow("email") << 400 << "email taken?" << "please_enter_a_valid_email_address";
        // Matching is case-sensitive: "EMAIL" isn't recognised as "email" and gets the general
        // text for a 400.
        QTest::newRow("case-sensitive") << 400 << "EMAIL" << "please_check_your_email_and_password";
        QTest::newRow("409") << 409 << "" << "register_error_account_exists";
        QTest::newRow("429") << 429 << "" << "too_many_attempts_wait_a_minute";
        QTest::newRow("503") << 503 << "" << "registration_backend_unavailable";
        QTest::newRow("500") << 500 << "" << "register_error_generic";
    }
    void registrationErrors()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(QString, key);
        const QString expected = LanguageManager::shared().L(QStringLiteral("macos.account_sign_in_page.") + key);
        QCOMPARE(RelayAccountStore::registrationErrorMessage(status, message), expected);
    }

    void rateLimitText_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("seconds");
        // The seconds are read from the message by position: in this row 42 is the fourth word.
        // With too few words, or a word such as "soon" in that place, the text says 60 seconds.
        QTest::newRow("relay client's text") << "rate_limited; retry after 42 seconds" << "42";
        QTest::newRow("too few words") << "rate limited" << "60";
        QTest::newRow("not a number") << "rate_limited; retry after soon" << "60";
        // Repeated spaces must not count as empty words, or 7 would no longer be the fourth word
        // and the text would say 60.
        QTest::newRow("double spaces") << "rate_limited;  retry  after  7 seconds" << "7";
    }
    void rateLimitText()
    {
        QFETCH(QString, message);
        QFETCH(QString, seconds);
        QCOMPARE(RelayAccountStore::enrollmentRateLimitMessage(message),
                 QStringLiteral("Too many device enrollment attempts. Try again in %1 seconds.").arg(seconds));
    }
};

VORLIX_TEST_MAIN_CORE(RelayAccountStoreTest)
#include "RelayAccountStoreTest.moc"
