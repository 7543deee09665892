/*
 * Runs the sign-in, pairing and recovery calls of RelayClient against a RelayPeer with canned
 * replies, and checks both the decoded outcome and the request the peer recorded. Before each test
 * init() sets up a new peer, a device store and an empty token store, and fileClient() builds
 * clients on them. A token passes between those clients through RelayAuthTokenStore, whose static
 * calls the tests also use to plant or read one. A reply has to be registered before the call that
 * needs it runs.
 */
#include "support/TestMain.h"

#include "RelayTestSupport.h"

#include <RelayClientCore/EnrollmentPendingBackoff.h>
#include <RelayClientCore/FileRelayUserTokenStore.h>
#include <RelayClientCore/InMemoryRelayDeviceIDStore.h>
#include <RelayClientCore/InMemoryRelayUserTokenStore.h>
#include <RelayClientCore/RelayAuthTokenStore.h>
#include <RelayClientCore/RelayClient.h>
#include <RelayClientCore/RelayDaemonIdentity.h>
#include <RelayClientCore/RelayMacReplacementRequired.h>
#include <RelayClientCore/RelayPairCode.h>
#include <RelayClientCore/RelayPairInit.h>

#include <QFile>

using Json = nlohmann::json;

// QtTest runs the private slots as tests, except that init() and cleanup() run around each test
// function and each data row, and a _data slot only fills the table for its namesake.
class RelayAccountEndpointsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void signInStoresTheTokenAndForgetsPendingEnrolments();
    void displayName_data();
    void displayName();
    void signInBodies();
    void refusedSignInKeepsTheStoredToken();
    void malformedSignInStoresNothing();
    void meWithoutTokenSendsNoAuthorization();
    void pairInitRefusals_data();
    void pairInitRefusals();
    void pairInitSucceeds();
    void replaceMacPassword_data();
    void replaceMacPassword();
    void daemonIdentity_data();
    void daemonIdentity();
    void emptyObjectBodiesAndRecovery();
    void candidateEncoding();
    void displayCode_data();
    void displayCode();

private:
    // Builds a separate client on each call, so what one call leaves for the next, such as the
    // token that login() stores, is seen through the token store and not through client memory.
    // init() must have run first, because m_peer is dereferenced here.
    RelayClient fileClient() const
    {
        return RelayClient(m_peer->baseUrl(), RelayClient::Credential::keychain(), nullptr,
                           std::make_shared<FileRelayUserTokenStore>(), m_device);
    }

    // Replaced for each test, so requests().first() is the first request of the current test and
    // replies do not carry over.
    std::unique_ptr<RelayPeer> m_peer;
    std::shared_ptr<InMemoryRelayDeviceIDStore> m_device;
};

void RelayAccountEndpointsTest::init()
{
    m_peer = std::make_unique<RelayPeer>();
    // A failure here makes QtTest skip the test function, so no test runs against a peer that did
    // not start.
    QVERIFY(m_peer->start());
    m_device = std::make_shared<InMemoryRelayDeviceIDStore>(QStringLiteral("dev-1"));
    // The token store and the shared backoff outlive this object's members. Without the reset, a
    // token from an earlier test would add an Authorization header that
    // meWithoutTokenSendsNoAuthorization expects to be absent.
    RelayAuthTokenStore::clear();
    EnrollmentPendingBackoff::shared().reset();
}

void RelayAccountEndpointsTest::cleanup()
{
    m_peer.reset();
    // Leaves no test token behind after the last test either, when no further init() would clear
    // it.
    RelayAuthTokenStore::clear();
}

void RelayAccountEndpointsTest::signInStoresTheTokenAndForgetsPendingEnrolments()
{
    // The token carries a user_id because one without an account id is not stored, as
    // malformedSignInStoresNothing shows.
    const QString token = makeToken({{"user_id", 7}});
    m_peer->on("POST", "/api/auth/login",
               RelayPeerReply::json(200, {{"token", token.toStdString()},
                                          {"user", {{"id", 7}, {"username", "ada"}, {"email", "a@x.io"}}}}));
    // A pending enrolment is recorded first so that isEmpty() below proves something: init() has
    // already reset the backoff, and the check would otherwise pass without any sign-in.
    EnrollmentWireResult pending;
    pending.approval.status = QStringLiteral("pending");
    EnrollmentPendingBackoff::shared().record(QStringLiteral("k"), pending, QDateTime::currentDateTimeUtc());
    // The spaces around the password must reach the body unchanged, so a client that trims it
    // fails the last check.
    const auto outcome = runTask(fileClient().login(QStringLiteral("ada"), QStringLiteral(" pw ")));
    QVERIFY(!outcome.error);
    RelayClient::Account expected;
    expected.id = 7;
    expected.displayName = QStringLiteral("ada");
    expected.email = QStringLiteral("a@x.io");
    QCOMPARE(outcome.value, std::optional(expected));
    QVERIFY(EnrollmentPendingBackoff::shared().isEmpty());
    // A new client reads the token back, which shows that it went through the store and not only
    // into the client that signed in.
    QCOMPARE(fileClient().bearer(), std::optional(token));
    const Json body = m_peer->requests().first().json();
    QVERIFY(body == Json({{"username", "ada"}, {"password", " pw "}}));
}

void RelayAccountEndpointsTest::displayName_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("email");  // "-": absent
    // The display name is the user name, else the e-mail, else "user-" and the id, so id 7 with
    // neither gives "user-7".
    QTest::newRow("e-mail stands in") << QByteArray(R"({"id":7,"email":"a@x.io"})") << "a@x.io" << "a@x.io";
    QTest::newRow("neither") << QByteArray(R"({"id":7,"username":null})") << "user-7" << "-";
    // An empty user name still counts as present: the name stays empty and the e-mail does not
    // stand in. Only a missing or null one falls through.
    QTest::newRow("empty user name") << QByteArray(R"({"id":7,"username":"","email":"a@x.io"})") << ""
                                     << "a@x.io";
}

void RelayAccountEndpointsTest::displayName()
{
    QFETCH(QByteArray, user);
    QFETCH(QString, name);
    QFETCH(QString, email);
    m_peer->on("GET", "/api/auth/me", RelayPeerReply::jsonText(200, user));
    const auto outcome = runTask(fileClient().me());
    QVERIFY(!outcome.error);
    QCOMPARE(outcome.value->displayName, name);
    // A QString column cannot hold an absent value, so "-" marks it in the table and becomes
    // nullopt here.
    QCOMPARE(outcome.value->email, email == "-" ? std::nullopt : std::optional(email));
    QVERIFY(!outcome.value->deviceApproval);
}

void RelayAccountEndpointsTest::signInBodies()
{
    const QString token = makeToken({{"user_id", 1}});
    // One wildcard reply serves the three endpoints, so the recorded paths below are what tells
    // them apart. A user with nothing but an id is enough for a sign-in to succeed.
    m_peer->on("POST", "/api/auth/*",
               RelayPeerReply::json(200, {{"token", token.toStdString()}, {"user", {{"id", 1}}}}));
    RelayClient c = fileClient();
    // The two Apple calls differ in what counts as left out: nullopt drops the key from the body,
    // while a null QString is sent as "".
    QVERIFY(!runTask(c.signInWithApple(QStringLiteral("idt"), std::nullopt, std::nullopt, std::nullopt)).error);
    QVERIFY(!runTask(c.signInWithApple(QStringLiteral("idt"), QStringLiteral("u"), QString(), QString())).error);
    QVERIFY(!runTask(c.signInWithGoogle(QStringLiteral("g"))).error);
    QVERIFY(!runTask(c.registerPublic(QStringLiteral("e"), QStringLiteral("p"), QStringLiteral("q"))).error);
    // Each runTask() ends before the next call starts, so the recorded order is the call order.
    const auto seen = m_peer->requests();
    QCOMPARE(seen.size(), 4);
    QCOMPARE(seen.at(0).encodedPath, QByteArray("/api/auth/apple"));
    QVERIFY(seen.at(0).json() == Json({{"identity_token", "idt"}}));
    QVERIFY(seen.at(1).json() == Json({{"identity_token", "idt"}, {"apple_user_id", "u"}, {"email", ""}, {"full_name", ""}}));
    QCOMPARE(seen.at(2).encodedPath, QByteArray("/api/auth/google"));
    QVERIFY(seen.at(2).json() == Json({{"id_token", "g"}}));
    QCOMPARE(seen.at(3).encodedPath, QByteArray("/api/auth/register-public"));
    QVERIFY(seen.at(3).json() == Json({{"email", "e"}, {"password", "p"}, {"confirm_password", "q"}}));
    for (const auto &r : seen)
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
}

void RelayAccountEndpointsTest::refusedSignInKeepsTheStoredToken()
{
    const QString previous = makeToken({{"user_id", 3}});
    // Planted so the test can tell a token that was kept from a store that was empty all along.
    RelayAuthTokenStore::save(previous);
    m_peer->on("POST", "/api/auth/login", RelayPeerReply::json(401, {{"error", "invalid credentials"}}));
    const auto error = runTask(fileClient().login(QStringLiteral("a"), QStringLiteral("b"))).errorAs<RelayError>();
    // Stops the test before the lines below dereference an empty result.
    QVERIFY(error);
    QCOMPARE(error->status(), 401);
    QCOMPARE(error->message(), QStringLiteral("invalid credentials"));
    QCOMPARE(RelayAuthTokenStore::read(), std::optional(previous));
    // The sign-in request carries the stored token like every request.
    QCOMPARE(m_peer->requests().first().header("Authorization"), "Bearer " + previous.toUtf8());
}

void RelayAccountEndpointsTest::malformedSignInStoresNothing()
{
    const QString previous = makeToken({{"user_id", 3}});
    RelayAuthTokenStore::save(previous);
    // Each login takes the next reply: a user without an id, a reply without a token, then a
    // well-formed reply whose token names no account.
    m_peer->onSequence("POST", "/api/auth/login",
                       {RelayPeerReply::json(200, {{"token", "t"}, {"user", {{"username", "no id"}}}}),
                        RelayPeerReply::json(200, {{"user", {{"id", 1}}}}),
                        RelayPeerReply::json(200, {{"token", "no-account-id"}, {"user", {{"id", 1}}}})});
    // The first two replies fail while being decoded, before the store is touched, so the earlier
    // token survives both.
    QVERIFY(runTask(fileClient().login(QStringLiteral("a"), QStringLiteral("b"))).errorAs<RelayDecodingError>());
    QVERIFY(runTask(fileClient().login(QStringLiteral("a"), QStringLiteral("b"))).errorAs<RelayDecodingError>());
    QCOMPARE(RelayAuthTokenStore::read(), std::optional(previous));
    // A token without an account id clears the old one and is not stored.
    QVERIFY(!runTask(fileClient().login(QStringLiteral("a"), QStringLiteral("b"))).error);
    QVERIFY(!RelayAuthTokenStore::read());
    QVERIFY(!fileClient().isAuthenticated());
}

void RelayAccountEndpointsTest::meWithoutTokenSendsNoAuthorization()
{
    m_peer->on("GET", "/api/auth/me", RelayPeerReply::json(401, {{"error", "Not authenticated"}}));
    const auto error = runTask(fileClient().me()).errorAs<RelayError>();
    QVERIFY(error);
    QCOMPARE(error->status(), 401);
    // With no token the header is missing altogether, not sent with an empty bearer.
    QVERIFY(!m_peer->requests().first().hasHeader("Authorization"));
}

void RelayAccountEndpointsTest::pairInitRefusals_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("replacement");
    // Each candidate lacks a different optional field: the first has no last_seen_at, the second
    // no machine_name.
    QTest::newRow("candidates") << QByteArray(R"({"error":"phone_pairing_required","recovery_candidates":)"
                                              R"([{"id":7,"machine_name":"Studio"},{"id":9,"last_seen_at":"x"}]})")
                                << true;
    // A replacement is offered only for the error phone_pairing_required together with at least
    // one candidate. An empty or missing list, or another error, leaves a plain RelayError.
    QTest::newRow("empty candidates") << QByteArray(R"({"error":"phone_pairing_required","recovery_candidates":[]})")
                                      << false;
    QTest::newRow("no candidates") << QByteArray(R"({"error":"phone_pairing_required"})") << false;
    QTest::newRow("other error") << QByteArray(R"({"error":"nope","recovery_candidates":[{"id":7}]})") << false;
    // A candidate without an id makes the list unusable, and the caller gets the ordinary 403
    // rather than a decoding error.
    QTest::newRow("bad candidate") << QByteArray(R"({"error":"phone_pairing_required","recovery_candidates":)"
                                                 R"([{"machine_name":"no id"}]})")
                                   << false;
    QTest::newRow("not JSON") << QByteArray("forbidden") << false;
}

void RelayAccountEndpointsTest::pairInitRefusals()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, replacement);
    // The body goes out as the raw bytes of the row, which lets one row answer with text that is
    // not JSON.
    m_peer->on("POST", "/api/daemons/pair-init", RelayPeerReply::jsonText(403, body));
    const auto outcome = runTask(fileClient().pairInit(QStringLiteral("uuid-1")));
    QVERIFY(outcome.error);
    const auto replace = outcome.errorAs<RelayMacReplacementRequired>();
    QCOMPARE(replace.has_value(), replacement);
    if (replace) {
        QCOMPARE(replace->candidates().size(), 2);
        QCOMPARE(replace->candidates().at(0).id, 7);
        QCOMPARE(replace->candidates().at(0).machineName, std::optional<QString>(QStringLiteral("Studio")));
        QVERIFY(!replace->candidates().at(0).lastSeenAt);
        QCOMPARE(replace->candidates().at(1).lastSeenAt, std::optional<QString>(QStringLiteral("x")));
    } else {
        // The fallback error keeps the HTTP status, even when the body could not be parsed.
        QCOMPARE(outcome.errorAs<RelayError>()->status(), 403);
    }
    QVERIFY(m_peer->requests().first().json() == Json({{"machine_uuid", "uuid-1"}}));
}

void RelayAccountEndpointsTest::pairInitSucceeds()
{
    m_peer->on("POST", "/api/daemons/pair-init",
               RelayPeerReply::json(200, {{"token", "reg"}, {"expires_at", "2030-01-01T00:00:00Z"}}));
    const auto outcome = runTask(fileClient().pairInit(QStringLiteral("u")));
    // The expiry is handed on as the text received, not as a parsed date.
    QCOMPARE(outcome.value, std::optional(RelayPairInit{QStringLiteral("reg"), QStringLiteral("2030-01-01T00:00:00Z")}));
}

void RelayAccountEndpointsTest::replaceMacPassword_data()
{
    // A separate flag is needed because a QString column cannot tell an absent password from an
    // empty one.
    QTest::addColumn<bool>("given");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("sent");
    QTest::newRow("absent") << false << QString() << false;
    QTest::newRow("empty") << true << QString() << false;
    QTest::newRow("given") << true << QStringLiteral(" s3cret ") << true;
}

void RelayAccountEndpointsTest::replaceMacPassword()
{
    QFETCH(bool, given);
    QFETCH(QString, password);
    QFETCH(bool, sent);
    m_peer->on("POST", "/api/daemons/replace", RelayPeerReply::json(200, {{"daemon_token", "dt"}}));
    const auto outcome = runTask(fileClient().replaceMac(12, QStringLiteral("uuid"), QStringLiteral("Studio"),
                                                         given ? std::optional(password) : std::nullopt));
    QCOMPARE(outcome.value, std::optional<QString>(QStringLiteral("dt")));
    // Absent and empty passwords both leave the key out, unlike the optional Apple fields, which
    // are sent when empty. A given password goes out with its spaces.
    Json expected = {{"old_daemon_id", 12}, {"machine_uuid", "uuid"}, {"machine_name", "Studio"}};
    if (sent)
        expected["password"] = password.toStdString();
    QVERIFY(m_peer->requests().first().json() == expected);
}

void RelayAccountEndpointsTest::daemonIdentity_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("daemon");  // 0: absent
    QTest::newRow("null daemon") << QByteArray(R"({"user_id":4,"daemon_id":null,"revoked":false})") << true
                                 << qint64(0);
    // A missing daemon_id reads the same as a null one, but revoked is required: the last row
    // fails to decode without it.
    QTest::newRow("no daemon") << QByteArray(R"({"user_id":4,"revoked":true})") << true << qint64(0);
    QTest::newRow("daemon") << QByteArray(R"({"user_id":4,"daemon_id":9,"revoked":false})") << true << qint64(9);
    QTest::newRow("no revoked") << QByteArray(R"({"user_id":4})") << false << qint64(0);
}

void RelayAccountEndpointsTest::daemonIdentity()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, ok);
    QFETCH(qint64, daemon);
    m_peer->on("GET", "/api/daemons/whoami", RelayPeerReply::jsonText(200, body));
    const auto outcome = runTask(fileClient().daemonIdentity());
    QCOMPARE(outcome.value.has_value(), ok);
    if (!ok) {
        QVERIFY(outcome.errorAs<RelayDecodingError>());
        return;
    }
    QCOMPARE(outcome.value->userID, 4);
    QCOMPARE(outcome.value->daemonID, daemon ? std::optional<int64_t>(daemon) : std::nullopt);
    // A GET has no body, so it must not announce a content type.
    QVERIFY(!m_peer->requests().first().hasHeader("Content-Type"));
}

void RelayAccountEndpointsTest::emptyObjectBodiesAndRecovery()
{
    m_peer->on("POST", "/api/daemons/pair-code-init",
               RelayPeerReply::json(200, {{"short_code", "ABCDEFGH"}, {"expires_at", "soon"}}));
    m_peer->on("POST", "/api/devices/recovery/request", RelayPeerReply::json(403, {{"error", "device_not_approved"}}));
    m_peer->on("POST", "/api/devices/recovery/confirm", RelayPeerReply::json(200, {{"readyAt", 1712345678901}}));
    m_peer->on("POST", "/api/devices/recovery/complete", RelayPeerReply::empty(204));
    // No call below should reach this reply. It is registered so that an unwanted enrolment would
    // succeed and show up in the count.
    m_peer->on("POST", "/api/devices/enroll", RelayPeerReply::json(200, {{"status", "approved"}, {"token", "x"}}));
    RelayAuthTokenStore::save(makeToken({{"user_id", 3}}));
    RelayClient c = fileClient();

    const auto code = runTask(c.pairCodeInit());
    QCOMPARE(code.value->displayCode(), QStringLiteral("ABCD EFGH"));
    // Recovery is sent once: a refusal is not re-enrolled.
    const auto refused = runTask(c.requestDeviceRecovery()).errorAs<RelayError>();
    QVERIFY(refused);
    QCOMPARE(refused->message(), QStringLiteral("device_not_approved"));
    QCOMPARE(m_peer->count("POST", "/api/devices/enroll"), 0);
    // The timestamp needs 64 bits: 1712345678901 is far above 2147483647, the largest signed
    // 32-bit value.
    QCOMPARE(runTask(c.confirmDeviceRecovery(QStringLiteral("123456"))).value, std::optional<int64_t>(1712345678901));
    QVERIFY(!runTask(c.completeDeviceRecovery()).error);

    // Calls without parameters still send the JSON object "{}" and a JSON content type. Only the
    // confirm request has content of its own.
    for (const RelayPeerRequest &r : m_peer->requests()) {
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
        if (r.encodedPath.endsWith("/confirm"))
            QVERIFY(r.json() == Json({{"code", "123456"}}));
        else
            QCOMPARE(r.body, QByteArray("{}"));
    }
}

// Encoding leaves out optional fields that are unset instead of writing null, so {"id":7} survives
// a read and a write unchanged.
void RelayAccountEndpointsTest::candidateEncoding()
{
    const Json bare = {{"id", 7}};
    JsonReader reader(bare);
    const auto candidate = RelayMacRecoveryCandidate::read(reader);
    QVERIFY(candidate && !candidate->machineName);
    QVERIFY(candidate->toJson() == bare);
    RelayMacRecoveryCandidate named{7, QStringLiteral("M"), std::nullopt};
    QVERIFY(named.toJson() == Json({{"id", 7}, {"machine_name", "M"}}));
}

void RelayAccountEndpointsTest::displayCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("shown");
    // Only a code of exactly eight visible characters is split, four and four. Seven and ten come
    // back as they are.
    QTest::newRow("eight") << "ABCDEFGH" << "ABCD EFGH";
    QTest::newRow("seven") << "ABCDEFG" << "ABCDEFG";
    QTest::newRow("ten") << "ABCDEFGHIJ" << "ABCDEFGHIJ";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("multi-byte") << QString::fromUtf8("äöüßÄÖÜé") << QString::fromUtf8("äöüß ÄÖÜé");
    // Each emoji takes two UTF-16 units, so this code has 4 * 2 + 4 = 12 units but eight
    // characters. Counting QChars would leave it unsplit.
    QTest::newRow("emoji") << QString::fromUtf8("😀😀😀😀ABCD") << QString::fromUtf8("😀😀😀😀 ABCD");
    // Here "e" and its accent are two code points but one visible character, so counting code
    // points would also give 12 instead of eight.
    QTest::newRow("combining marks") << QString::fromUtf8("e\u0301e\u0301e\u0301e\u0301ABCD")
                                     << QString::fromUtf8("e\u0301e\u0301e\u0301e\u0301 ABCD");
}

void RelayAccountEndpointsTest::displayCode()
{
    QFETCH(QString, code);
    QFETCH(QString, shown);
    // The extra parentheses keep the preprocessor from taking the comma inside the braces as a
    // separator of QCOMPARE arguments.
    QCOMPARE((RelayPairCode{code, QString()}.displayCode()), shown);
}

// The Q_OBJECT class is defined in a .cpp, so its moc output has to be included below the class
// for the slots to be known to QtTest.
VORLIX_TEST_MAIN_CORE(RelayAccountEndpointsTest)
#include "RelayAccountEndpointsTest.moc"
