/*
 * Runs the Apple and Google web sign-ins end to end without a real browser. An in-memory opener
 * receives the authorize URL, takes the state from it and answers as the provider would: for Apple
 * through the URL socket from a second thread, for Google through an HTTP request to the loopback
 * redirect address, followed by a token exchange with a local peer. The configurations are
 * process-wide, so each sign-in test sets the one it needs before it starts. The remaining tests
 * cover the random values, form encoding and limits of the URL socket.
 */
#include "AccountTestSupport.h"
#include "support/AsyncWait.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <Account/AppleWebSignInCoordinator.h>
#include <Account/AppleWebSignInError.h>
#include <Account/GoogleSignInCoordinator.h>
#include <Account/GoogleSignInError.h>
#include <Account/WebSignInRandom.h>

#include <Platform/InMemoryUrlOpener.h>
#include <Platform/OpenUrlHandoff.h>
#include <relay/RelayPeer.h>

#include <nlohmann/json.hpp>

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <thread>

namespace {

// Both load() calls must yield this scheme by default, and the callback URLs built below use it.
const QString scheme = QStringLiteral("com.quindarvel.vorlix-status");

// Decodes percent escapes, so an encoded redirect_uri compares as plain text. A missing name gives
// an empty string.
QString item(const QUrl &url, const QString &name)
{
    return QUrlQuery(url).queryItemValue(name, QUrl::FullyDecoded);
}

// Runs the call and returns a copy of the expected error so that its kind can be compared. An
// exception of another type passes through.
template <typename Error>
Error thrown(const std::function<void()> &run)
{
    try {
        run();
    } catch (const Error &error) {
        return error;
    }
    // Without this, a sign-in that wrongly succeeds would have no error to return and nothing to
    // fail on.
    throw std::runtime_error("the expected error was not thrown");
}

} // namespace

class WebSignInTest : public QObject {
    Q_OBJECT
private:
    // Plays Google's token endpoint. It is shared by all rows, so a row that counts requests has
    // to clear the old ones first.
    RelayPeer m_google;
    // Plays the browser's side of the network, apart from the session that the coordinator uses
    // for the token exchange.
    QNetworkAccessManager m_browserNetwork;

private Q_SLOTS:
    void initTestCase()
    {
        // The peer has to run before its base URL is put into the environment, as the address
        // belongs to the started server.
        QVERIFY(m_google.start());
        qputenv("VORLIX_GOOGLE_TOKEN_BASE", m_google.baseUrl().toString().toUtf8());
        // The .test hosts do not resolve. That is enough because the authorize URLs go to the
        // in-memory opener and are never loaded.
        qputenv("VORLIX_GOOGLE_AUTH_BASE", "https://accounts.google.test");
        qputenv("VORLIX_APPLE_AUTH_BASE", "https://appleid.apple.test");
    }

    void configurationFromTheEnvironment()
    {
        // An empty services ID counts as not configured, even though the callback address is set.
        qputenv("APPLE_WEB_SERVICES_ID", "");
        qputenv("APPLE_WEB_RELAY_CALLBACK", "https://relay.test/api/auth/apple/callback");
        QVERIFY(!AppleWebConfig::load());
        qputenv("APPLE_WEB_SERVICES_ID", "com.example.web");
        const auto apple = AppleWebConfig::load();
        QVERIFY(apple);
        QCOMPARE(apple->appScheme, scheme);
        qunsetenv("GOOGLE_OAUTH_CLIENT_ID");
        QVERIFY(!GoogleOAuthConfig::load());
        // The variables set here stay for the rest of the run; the sign-in tests replace the
        // configuration with setCurrent().
        qputenv("GOOGLE_OAUTH_CLIENT_ID", "client-1");
        QCOMPARE(GoogleOAuthConfig::load()->redirectScheme, scheme);
    }

    void randomValues()
    {
        static const QRegularExpression alphabet(QStringLiteral("^[A-Za-z0-9_-]+$"));
        for (int i = 0; i < 20; ++i) {
            const QString verifier = WebSignInRandom::pkceVerifier();
            // 43 is the shortest verifier PKCE allows. It is also the length of 32 bytes in
            // base64url without padding: 256 bits at 6 bits a character round up to 43, which is
            // why the challenge, a SHA-256 hash, has this length too.
            QCOMPARE(verifier.size(), 43);
            QVERIFY(alphabet.match(verifier).hasMatch());
            QCOMPARE(WebSignInRandom::pkceChallenge(verifier).size(), 43);
            QCOMPARE(WebSignInRandom::state().size(), 32);
        }
        QVERIFY(WebSignInRandom::state() != WebSignInRandom::state());
        // base64url(SHA-256(verifier)) without padding, computed independently.
        QCOMPARE(WebSignInRandom::pkceChallenge(QStringLiteral("dBjftJeZ4CVP-mJ92K9qkRTkB77Q-y_zUvhwYP7h3XY")),
                 QStringLiteral("eh5-HubSopJ4M1AxJUoz2esJ7vC5IrF9eUR_acXzM6Q"));
    }

    void appleCallback_data()
    {
        QTest::addColumn<QString>("callbackQuery");  // "STATE" is replaced by the sent state
        QTest::addColumn<QString>("token");          // empty: an error is expected
        // -1 means that success is expected; the other rows hold the kind of the error.
        QTest::addColumn<int>("errorKind");
        QTest::addColumn<QString>("description");
        QTest::newRow("token") << "state=STATE&token=relay-token" << "relay-token" << -1 << "";
        // A token is present in this row and the next, so the failure shows that the state is
        // checked before a token is accepted.
        QTest::newRow("wrong state") << "state=other&token=relay-token" << "" << int(AppleWebSignInError::Kind::RelayError)
                                     << "Apple sign-in failed: state mismatch";
        QTest::newRow("no state") << "token=relay-token" << "" << int(AppleWebSignInError::Kind::RelayError)
                                  << "Apple sign-in failed: state mismatch";
        QTest::newRow("error") << "state=STATE&error=user_not_found" << "" << int(AppleWebSignInError::Kind::RelayError)
                               << "Apple sign-in failed: user_not_found";
        // With the right state, an empty token is an error of its own kind and not a relay error.
        QTest::newRow("empty token") << "state=STATE&token=" << "" << int(AppleWebSignInError::Kind::NoToken)
                                     << "Apple sign-in didn't return a session token.";
    }
    void appleCallback()
    {
        QFETCH(QString, callbackQuery);
        QFETCH(QString, token);
        QFETCH(int, errorKind);
        QFETCH(QString, description);
        AppleWebConfig::setCurrent(AppleWebConfig{QStringLiteral("svc"), QStringLiteral("https://relay.test/cb"), scheme});

        // The relay's hand-off reaches the running app through its URL socket.
        QTemporaryDir folder;
        OpenUrlHandoff handoff(folder.filePath(QStringLiteral("open-url")));
        QVERIFY(handoff.listen());
        // Connects the socket to the coordinator class before the browser opens, so the callback
        // already has a receiver when it arrives.
        AppleWebSignInCoordinator::acceptCallbacksFrom(handoff);
        std::thread forwarder;
        QUrl authorize;
        // Runs when the coordinator opens the authorize URL. The URL is kept for the checks at the
        // end, and its state goes into the callback.
        InMemoryUrlOpener browser([&](const QUrl &url) {
            authorize = url;
            // Works on a copy because replace() changes the string in place. The match is
            // case-sensitive, so in "state=STATE" the value is replaced and the name stays.
            const QString query = QString(callbackQuery).replace(QStringLiteral("STATE"), item(url, QStringLiteral("state")));
            const QUrl callback(scheme + QStringLiteral("://auth?") + query);
            const QString path = handoff.serverPath();
            // Sent from another thread so that this one can keep running its event loop and take
            // the URL from the socket. The values are captured by copy because they are gone once
            // the opener returns.
            forwarder = std::thread([callback, path] { OpenUrlHandoff::forward(callback, path, 5000); });
        });
        AppleWebSignInCoordinator coordinator(&browser);
        try {
            const QString result = AsyncWait::wait(coordinator.signIn());
            // An error row that gets this far fails here, since its kind is not -1.
            QCOMPARE(errorKind, -1);
            QCOMPARE(result, token);
        } catch (const AppleWebSignInError &error) {
            QCOMPARE(int(error.kind()), errorKind);
            QCOMPARE(error.errorDescription(), description);
        }
        // join() needs a started thread; in each row the sign-in calls the opener, which starts
        // it.
        forwarder.join();
        QCOMPARE(authorize.host(), QStringLiteral("appleid.apple.test"));
        QCOMPARE(authorize.path(), QStringLiteral("/auth/authorize"));
        const auto items = QUrlQuery(authorize).queryItems(QUrl::FullyDecoded);
        QStringList names;
        for (const auto &pair : items)
            names << pair.first;
        // Compares names and order, so a parameter that is added, dropped or moved fails the test.
        QCOMPARE(names, (QStringList{"client_id", "redirect_uri", "response_type", "response_mode", "scope", "state"}));
        QCOMPARE(item(authorize, QStringLiteral("scope")), QStringLiteral("name email"));
        QCOMPARE(item(authorize, QStringLiteral("redirect_uri")), QStringLiteral("https://relay.test/cb"));
    }

    void appleCancelAndConfiguration()
    {
        AppleWebConfig::setCurrent(std::nullopt);
        InMemoryUrlOpener browser;
        AppleWebSignInCoordinator coordinator(&browser);
        QCOMPARE(thrown<AppleWebSignInError>([&] { AsyncWait::wait(coordinator.signIn()); }).kind(),
                 AppleWebSignInError::Kind::NotConfigured);
        // A missing configuration has to be noticed before the browser is opened.
        QVERIFY(browser.opened().isEmpty());

        AppleWebConfig::setCurrent(AppleWebConfig{QStringLiteral("svc"), QStringLiteral("https://relay.test/cb"), scheme});
        // This browser answers nothing, so the sign-in stays pending until the timer fires in the
        // event loop that the wait keeps running.
        QTimer::singleShot(50, &coordinator, [&] { coordinator.cancel(); });
        QCOMPARE(thrown<AppleWebSignInError>([&] { AsyncWait::wait(coordinator.signIn()); }).kind(),
                 AppleWebSignInError::Kind::Cancelled);
        // Nothing waits now: a stray callback is not taken.
        QVERIFY(!AppleWebSignInCoordinator::handleCallbackURL(QUrl(scheme + "://auth?token=x")));

        // Built with false, the opener cannot open the URL, and this has to end the sign-in
        // instead of leaving it waiting.
        InMemoryUrlOpener noBrowser({}, false);
        AppleWebSignInCoordinator failing(&noBrowser);
        QCOMPARE(thrown<AppleWebSignInError>([&] { AsyncWait::wait(failing.signIn()); }).kind(),
                 AppleWebSignInError::Kind::SessionFailed);
    }

    void googleLoopbackWithPkce_data()
    {
        QTest::addColumn<QString>("redirectQuery");  // "STATE" replaced by the sent state
        QTest::addColumn<int>("tokenStatus");
        QTest::addColumn<QString>("idToken");  // empty: an error is expected
        QTest::addColumn<int>("errorKind");
        QTest::addColumn<QString>("description");
        QTest::newRow("signed in") << "code=the-code&state=STATE" << 200 << "google-id-token" << -1 << "";
        // A refusal by the token endpoint is reported as a missing ID token, not as a failed
        // exchange.
        QTest::newRow("token endpoint refuses") << "code=the-code&state=STATE" << 400 << "" << int(GoogleSignInError::Kind::NoIdToken)
                                                << "Google didn't return an ID token.";
        // Without a code, as with a forged state in the next row, the sign-in has to stop before
        // it contacts the token endpoint.
        QTest::newRow("no code") << "state=STATE" << 200 << "" << int(GoogleSignInError::Kind::TokenExchangeFailed)
                                 << "Google token exchange failed: no authorization code in callback";
        QTest::newRow("forged state") << "code=the-code&state=forged" << 200 << ""
                                      << int(GoogleSignInError::Kind::TokenExchangeFailed)
                                      << "Google token exchange failed: state mismatch";
        // A user who declines on Google's page gets the same result as one who cancels.
        QTest::newRow("declined") << "error=access_denied&state=STATE" << 200 << "" << int(GoogleSignInError::Kind::Cancelled)
                                  << "Google sign-in was cancelled.";
    }
    void googleLoopbackWithPkce()
    {
        QFETCH(QString, redirectQuery);
        QFETCH(int, tokenStatus);
        QFETCH(QString, idToken);
        QFETCH(int, errorKind);
        QFETCH(QString, description);
        GoogleOAuthConfig::setCurrent(GoogleOAuthConfig{QStringLiteral("client-1"), scheme});
        QString challenge;
        QString redirectURI;
        m_google.clearRequests();
        // Checks the form as a token endpoint with PKCE does: hashing the verifier must give the
        // challenge sent earlier in the authorize URL, and redirect_uri must be the very address
        // used there.
        m_google.on("POST", "/token", [&](const RelayPeerRequest &request) {
            const QUrlQuery form(QString::fromUtf8(request.body));
            const QString verifier = form.queryItemValue(QStringLiteral("code_verifier"), QUrl::FullyDecoded);
            const bool valid = WebSignInRandom::pkceChallenge(verifier) == challenge
                               && form.queryItemValue(QStringLiteral("code")) == QLatin1String("the-code")
                               && form.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded) == redirectURI
                               && form.queryItemValue(QStringLiteral("grant_type")) == QLatin1String("authorization_code");
            // A wrong form gets the same 400 as the refusing row, so the "signed in" row passes
            // just when all four fields are right.
            if (!valid || tokenStatus != 200)
                return RelayPeerReply::json(400, {{"error", "invalid_grant"}});
            return RelayPeerReply::json(200, {{"id_token", "google-id-token"}, {"access_token", "a"}});
        });
        QList<int> pageStatus;
        InMemoryUrlOpener browser([&](const QUrl &url) {
            challenge = item(url, QStringLiteral("code_challenge"));
            redirectURI = item(url, QStringLiteral("redirect_uri"));
            QCOMPARE(item(url, QStringLiteral("code_challenge_method")), QStringLiteral("S256"));
            const QString query = QString(redirectQuery).replace(QStringLiteral("STATE"), item(url, QStringLiteral("state")));
            // Deferred to the event loop, so the opener returns before the requests go out. The
            // query is copied because it is local to the opener. The icon request uses the same
            // host and port and must not end the sign-in, or the redirect after it would find no
            // one waiting.
            QTimer::singleShot(0, this, [&, query] {
                // A stray request first (the browser's icon), then the redirect.
                QNetworkReply *icon = m_browserNetwork.get(QNetworkRequest(QUrl(redirectURI).resolved(QUrl("/favicon.ico"))));
                connect(icon, &QNetworkReply::finished, icon, &QObject::deleteLater);
                QNetworkReply *reply = m_browserNetwork.get(QNetworkRequest(QUrl(redirectURI + "?" + query)));
                connect(reply, &QNetworkReply::finished, this, [&, reply] {
                    pageStatus << reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                    reply->deleteLater();
                });
            });
        });
        QNetworkAccessManager session;
        GoogleSignInCoordinator coordinator(&browser, &session);
        try {
            const QString result = AsyncWait::wait(coordinator.obtainIdToken());
            QCOMPARE(errorKind, -1);
            QCOMPARE(result, idToken);
        } catch (const GoogleSignInError &error) {
            QCOMPARE(int(error.kind()), errorKind);
            QCOMPARE(error.errorDescription(), description);
        }
        QVERIFY(QUrl(redirectURI).host() == QLatin1String("127.0.0.1"));
        // The page's reply can arrive after the sign-in has ended, and its handler writes to a
        // local list, so the test waits for it.
        QVERIFY(TestWait::until([&] { return !pageStatus.isEmpty(); }, 5000));
        // The browser gets a normal page even when the sign-in fails; the error goes to the caller
        // alone.
        QCOMPARE(pageStatus.first(), 200);
        const int exchanged = m_google.count("POST", "/token");
        // The whole || condition selects the count: 1 for success and for NoIdToken, where the
        // endpoint was asked, and 0 for the rest. A forged state is TokenExchangeFailed and so
        // expects 0.
        QCOMPARE(exchanged, errorKind == -1 || errorKind == int(GoogleSignInError::Kind::NoIdToken) ? 1 : 0);
    }

    void googleNotConfigured()
    {
        GoogleOAuthConfig::setCurrent(std::nullopt);
        InMemoryUrlOpener browser;
        GoogleSignInCoordinator coordinator(&browser);
        QCOMPARE(thrown<GoogleSignInError>([&] { AsyncWait::wait(coordinator.obtainIdToken()); }).kind(),
                 GoogleSignInError::Kind::NotConfigured);
        QVERIFY(browser.opened().isEmpty());
    }

    void formEncoding()
    {
        // Everything but letters and digits is escaped, even - _ . and ~, which URL encoding
        // usually leaves as they are. A space becomes %20 and not a plus sign.
        QCOMPARE(GoogleSignInCoordinator::formBody({{QStringLiteral("a"), QStringLiteral("x-y_z.~ /+=")}}),
                 QByteArray("a=x%2Dy%5Fz%2E%7E%20%2F%2B%3D"));
    }

    void handoffRefusesOversizedUrls()
    {
        QTemporaryDir folder;
        OpenUrlHandoff handoff(folder.filePath(QStringLiteral("open-url")));
        QVERIFY(handoff.listen());
        // The filler alone is maxUrlBytes long, so the scheme and "://x?" push the URL over the
        // limit. The listener is running, so its absence cannot be the cause of the refusal.
        QVERIFY(!OpenUrlHandoff::forward(QUrl(scheme + "://x?" + QString(OpenUrlHandoff::maxUrlBytes, 'a')),
                                         handoff.serverPath(), 500));
        // A second listener on the same path is refused while the first lives.
        OpenUrlHandoff second(handoff.serverPath());
        QVERIFY(!second.listen());
    }
};

VORLIX_TEST_MAIN_CORE(WebSignInTest)
#include "WebSignInTest.moc"
