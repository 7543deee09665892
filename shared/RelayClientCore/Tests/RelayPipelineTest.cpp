/*
 * Exercises the path every client call takes: building the URL and headers, sending, checking the
 * status, and, for a stored token refused with device_not_approved, enrolling the device and
 * resending once. Most tests script a local peer, run the call as a task and inspect both its
 * outcome and the peer's request log, since the number and order of requests matter as much as the
 * result. Clients made by keychainClient() share the fixture's token and device stores, so a token
 * saved by an enrolment is visible to later requests. Enrolment also keeps process-wide state,
 * which init() clears before each test.
 */
#include "support/TestMain.h"

#include "RelayTestSupport.h"

#include <RelayClientCore/EnrollmentFlights.h>
#include <RelayClientCore/EnrollmentPendingBackoff.h>
#include <RelayClientCore/EnrollmentRetryGate.h>
#include <RelayClientCore/InMemoryRelayDeviceIDStore.h>
#include <RelayClientCore/InMemoryRelayUserTokenStore.h>
#include <RelayClientCore/RelayClient.h>
#include <RelayClientCore/RelayPath.h>
#include <RelayClientCore/RelayTransportError.h>

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>

using Json = nlohmann::json;

class RelayPipelineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void builderUrls_data();
    void builderUrls();
    void builderHeaders();
    void pathAndQueryValuesStayInTheirPlace();
    void pathHelperRefusesDotSegments();
    void notApprovedReenrolsOnceAndResends();
    void resendIsReturnedAsItComes();
    void refusalsThatDoNotReenrol_data();
    void refusalsThatDoNotReenrol();
    void failedReenrolmentReplacesTheRefusal();
    void concurrentCallersShareOneEnrolment();
    void statusCheck_data();
    void statusCheck();
    void statusCheckOverTheWire();
    void transportFailureIsNotARelayError();
    void noRequestIsSentTwice_data();
    void noRequestIsSentTwice();
    void logoutForgetsTokenAndPendingEnrolments();
    void tokenWithLineBreakCannotAddHeaders();

private:
    // Without an argument the client uses m_store, so several clients made this way see the same
    // token. Passing a store replaces only the token source; the device id stays shared.
    RelayClient keychainClient(std::shared_ptr<InMemoryRelayUserTokenStore> store = nullptr) const;

    std::unique_ptr<RelayPeer> m_peer;
    std::shared_ptr<InMemoryRelayUserTokenStore> m_store;
    std::shared_ptr<InMemoryRelayDeviceIDStore> m_device;
    // A is the token stored at the start and B the one an enrolment hands out. Comparing them
    // shows whether a request was sent before or after enrolling.
    QString m_tokenA;
    QString m_tokenB;
};

void RelayPipelineTest::init()
{
    m_peer = std::make_unique<RelayPeer>();
    QVERIFY(m_peer->start());
    // Both tokens carry the same user id; the differing "n" only keeps the two strings apart.
    m_tokenA = makeToken({{"user_id", 7}, {"n", "a"}});
    m_tokenB = makeToken({{"user_id", 7}, {"n", "b"}});
    m_store = std::make_shared<InMemoryRelayUserTokenStore>(m_tokenA);
    m_device = std::make_shared<InMemoryRelayDeviceIDStore>(QStringLiteral("dev-1"));
    // The backoff is a process-wide object and the gate's record lives in the defaults, so both
    // outlast a test. Left in place, they could affect whether the next test enrols.
    EnrollmentPendingBackoff::shared().reset();
    DesktopIsolation::defaults().remove(QString::fromLatin1(EnrollmentRetryGate::defaultsKey));
}

void RelayPipelineTest::cleanup()
{
    m_peer.reset();
}

RelayClient RelayPipelineTest::keychainClient(std::shared_ptr<InMemoryRelayUserTokenStore> store) const
{
    return RelayClient(m_peer->baseUrl(), RelayClient::Credential::keychain(), nullptr, store ? store : m_store,
                       m_device);
}

void RelayPipelineTest::builderUrls_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("url");
    const QString h = QStringLiteral("https://relay.example");
    QTest::newRow("query kept as given") << h << "/api/tasks?scope=active&type=demand"
                                         << h + "/api/tasks?scope=active&type=demand";
    // Only the first question mark separates path from query; the second is kept as part of the
    // value.
    QTest::newRow("second question mark stays in the query") << h << "/a?x=1?y" << h + "/a?x=1?y";
    // An empty query is not the same as none, so the trailing "?" must survive.
    QTest::newRow("empty query") << h << "/a?" << h + "/a?";
    QTest::newRow("base path prefix") << h + "/relay" << "/api/auth/me" << h + "/relay/api/auth/me";
    // The base path and the call path are joined with exactly one slash, whether or not the base
    // ends in one.
    QTest::newRow("base with trailing slash") << h + "/relay/" << "/api/auth/me" << h + "/relay/api/auth/me";
    QTest::newRow("path without leading slash") << h << "api/x" << h + "/api/x";
    // The space becomes %20, and the accented letter is escaped as its two UTF-8 bytes, C3 A9.
    QTest::newRow("characters a path does not allow") << h << "/a b/é" << h + "/a%20b/%C3%A9";
    // The helper has already turned "/" into %2F. Escaping the "%" again would give %252F, and the
    // server would decode that to a different id.
    QTest::newRow("encoded segment is not encoded twice")
        << h << "/api/devices/" + RelayPath::segment(QStringLiteral("x/../y")) + "/revoke"
        << h + "/api/devices/x%2F..%2Fy/revoke";
    // The raw value would read as two "project" parameters. With "&" as %26 and "=" as %3D it
    // remains a single value.
    QTest::newRow("encoded query value")
        << h << "/api/routing?" + RelayPath::query({{QStringLiteral("project"), QStringLiteral("a&project=*")}})
        << h + "/api/routing?project=a%26project%3D%2A";
}

void RelayPipelineTest::builderUrls()
{
    QFETCH(QString, base);
    QFETCH(QString, path);
    QFETCH(QString, url);
    RelayClient client(QUrl(base), RelayClient::Credential::withToken(QStringLiteral("t")));
    const RelayRequest request = client.authed(path, "GET");
    // The fully encoded form is compared because the default form of QUrl::toString() decodes some
    // escapes and would hide a difference.
    QCOMPARE(request.request.url().toString(QUrl::FullyEncoded), url);
    // In milliseconds, so a transfer is given up after 60 seconds.
    QCOMPARE(request.request.transferTimeout(), 60000);
}

void RelayPipelineTest::builderHeaders()
{
    const QUrl base(QStringLiteral("https://relay.example"));
    // Held outside the client so that a token can be saved later, behind the back of a client that
    // already exists.
    auto empty = std::make_shared<InMemoryRelayUserTokenStore>();
    RelayClient keychain(base, RelayClient::Credential::keychain(), nullptr, empty, m_device);
    RelayRequest get = keychain.authed(QStringLiteral("/api/auth/me"), "GET");
    QVERIFY(!get.request.hasRawHeader("Authorization"));
    QVERIFY(!get.request.hasRawHeader("Content-Type"));
    QVERIFY(!get.body);
    QVERIFY(!keychain.isAuthenticated());
    QVERIFY(!keychain.bearer());

    // The same client picks up the new token, which shows the store is read when a request is
    // built and not when the client is made.
    empty->save(QStringLiteral("stored"));
    RelayRequest post = keychain.authed(QStringLiteral("/api/x"), "POST", QByteArray("{}"));
    QCOMPARE(post.request.rawHeader("Authorization"), QByteArray("Bearer stored"));
    QCOMPARE(post.request.rawHeader("Content-Type"), QByteArray("application/json"));
    QCOMPARE(post.method, QByteArray("POST"));
    QVERIFY(keychain.isAuthenticated());

    // A fixed token counts as a credential even when empty: the header is sent with nothing after
    // "Bearer ", and the store, which holds "stored" by now, is not consulted.
    RelayClient emptyToken(base, RelayClient::Credential::withToken(QString()), nullptr, empty, m_device);
    QCOMPARE(emptyToken.authed(QStringLiteral("/a"), "GET").request.rawHeader("Authorization"), QByteArray("Bearer "));
    QVERIFY(emptyToken.isAuthenticated());
    QCOMPARE(emptyToken.bearer(), std::optional<QString>(QString()));
}

void RelayPipelineTest::pathAndQueryValuesStayInTheirPlace()
{
    m_peer->on("*", "/*", RelayPeerReply::json(200, Json::object()));
    RelayClient client = keychainClient();
    // Each value contains characters that would otherwise end it: a slash in the segment, and "&",
    // "=", "?" and "#" in the query. "%1" also checks that the text is not treated as a
    // placeholder.
    const QString path = QStringLiteral("/api/devices/") + RelayPath::segment(QStringLiteral("x/../y")) + "/revoke?"
                         + RelayPath::query({{QStringLiteral("project"), QStringLiteral("a&project=*?#")},
                                             {QStringLiteral("pane"), QStringLiteral("%1 +")}});
    const auto outcome = runTask(client.call("POST", path, QByteArray("{}")));
    QVERIFY(outcome.finished && !outcome.error);
    QCOMPARE(m_peer->requests().size(), 1);
    const RelayPeerRequest seen = m_peer->requests().first();
    QCOMPARE(seen.encodedPath, QByteArray("/api/devices/x%2F..%2Fy/revoke"));
    // A bare "&" in the first value would have split it and produced a third item. Likewise the
    // "+" in the second has to arrive as a plus and not as a space.
    QCOMPARE(seen.queryItems().size(), 2);
    QCOMPARE(seen.queryValue(QStringLiteral("project")), QStringLiteral("a&project=*?#"));
    QCOMPARE(seen.queryValue(QStringLiteral("pane")), QStringLiteral("%1 +"));
    QCOMPARE(seen.header("Authorization"), "Bearer " + m_tokenA.toUtf8());
}

void RelayPipelineTest::pathHelperRefusesDotSegments()
{
    // These three cannot be made harmless by escaping: an empty segment vanishes between two
    // slashes, and dot segments are resolved away. They are refused with the local status -1.
    for (const QString &bad : {QString(), QStringLiteral("."), QStringLiteral("..")}) {
        try {
            RelayPath::segment(bad);
            QFAIL("accepted a dot segment");
        } catch (const RelayError &e) {
            QCOMPARE(e.status(), -1);
        }
    }
    QCOMPARE(RelayPath::segment(QStringLiteral("a-b_c.d~9")), QStringLiteral("a-b_c.d~9"));
    // Three dots have no special meaning in a path, so this is an ordinary name.
    QCOMPARE(RelayPath::segment(QStringLiteral("...")), QStringLiteral("..."));
    QCOMPARE(RelayPath::segment(QStringLiteral("a?b#c%d e")), QStringLiteral("a%3Fb%23c%25d%20e"));
    // A plus is escaped to %2B because form-style decoding would turn a bare one into a space.
    QCOMPARE(RelayPath::queryValue(QStringLiteral("a&b=c?d#e+f")), QStringLiteral("a%26b%3Dc%3Fd%23e%2Bf"));
}

void RelayPipelineTest::notApprovedReenrolsOnceAndResends()
{
    // The first reply refuses without a "status" field, which is the case that leads to enrolment;
    // the second answers the resend.
    m_peer->onSequence("GET", "/api/auth/me",
                       {RelayPeerReply::json(403, {{"error", "device_not_approved"}}),
                        RelayPeerReply::json(200, {{"id", 7}, {"username", "ada"}})});
    m_peer->on("POST", "/api/devices/enroll",
               RelayPeerReply::json(200, {{"status", "approved"}, {"token", m_tokenB.toStdString()}}));
    const auto outcome = runTask(keychainClient().me());
    QVERIFY(outcome.finished);
    QVERIFY(!outcome.error);
    QCOMPARE(outcome.value->displayName, QStringLiteral("ada"));

    QCOMPARE(m_peer->count("POST", "/api/devices/enroll"), 1);
    const auto mes = m_peer->requests("GET", "/api/auth/me");
    QCOMPARE(mes.size(), 2);
    QCOMPARE(mes.at(0).header("Authorization"), "Bearer " + m_tokenA.toUtf8());
    QCOMPARE(mes.at(1).header("Authorization"), "Bearer " + m_tokenB.toUtf8());
    // The new token is stored as well as used for the resend, so later calls begin with it.
    QCOMPARE(m_store->read(), std::optional(m_tokenB));

    const Json body = m_peer->requests("POST", "/api/devices/enroll").first().json();
    QCOMPARE(QString::fromStdString(body.value("deviceId", "")), QStringLiteral("dev-1"));
    QCOMPARE(QString::fromStdString(body.value("platform", "")), QStringLiteral("macos"));
    // No app version or build is known here, and both fields are still sent as empty strings.
    QVERIFY(body.contains("deviceName") && body["appVersion"] == "" && body["appBuild"] == "");
}

// Here the peer refuses every time and the enrolment is only pending. Its token is still tried
// once, and the second refusal goes to the caller without another enrolment, so the calls cannot
// loop.
void RelayPipelineTest::resendIsReturnedAsItComes()
{
    m_peer->on("GET", "/api/auth/me", RelayPeerReply::json(403, {{"error", "device_not_approved"}}));
    m_peer->on("POST", "/api/devices/enroll",
               RelayPeerReply::json(200, {{"status", "pending"}, {"token", m_tokenB.toStdString()}}));
    const auto outcome = runTask(keychainClient().me());
    const auto error = outcome.errorAs<RelayError>();
    QVERIFY(error);
    QCOMPARE(error->status(), 403);
    QCOMPARE(error->message(), QStringLiteral("device_not_approved"));
    QCOMPARE(m_peer->count("GET", "/api/auth/me"), 2);
    QCOMPARE(m_peer->count("POST", "/api/devices/enroll"), 1);
}

void RelayPipelineTest::refusalsThatDoNotReenrol_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("tokenClient");
    QTest::addColumn<QString>("message");
    // A refusal that names a status already tells where the device stands, pending or denied, so
    // enrolling again is not attempted.
    QTest::newRow("pending") << QByteArray(R"({"error":"device_not_approved","status":"pending"})") << false
                             << "device_not_approved";
    QTest::newRow("denied") << QByteArray(R"({"error":"device_not_approved","status":"denied"})") << false
                            << "device_not_approved";
    // The same body would make a client with a stored token enrol. A client given a fixed token
    // does not.
    QTest::newRow("token client") << QByteArray(R"({"error":"device_not_approved"})") << true
                                  << "device_not_approved";
    // The bare text looks like the code but is not JSON with an "error" field. It becomes the
    // message and triggers nothing.
    QTest::newRow("not JSON") << QByteArray("device_not_approved") << false << "device_not_approved";
    // The code is matched with regard to case.
    QTest::newRow("other error") << QByteArray(R"({"error":"Device_Not_Approved"})") << false
                                 << "Device_Not_Approved";
}

void RelayPipelineTest::refusalsThatDoNotReenrol()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, tokenClient);
    QFETCH(QString, message);
    m_peer->on("GET", "/api/auth/me", RelayPeerReply::jsonText(403, body));
    // Enrolment would succeed if it were tried, so a count of zero can only mean the client did
    // not ask.
    m_peer->on("POST", "/api/devices/enroll",
               RelayPeerReply::json(200, {{"status", "approved"}, {"token", m_tokenB.toStdString()}}));
    RelayClient client = tokenClient ? RelayClient(m_peer->baseUrl(), RelayClient::Credential::withToken("daemon"),
                                                   nullptr, m_store, m_device)
                                     : keychainClient();
    const auto error = runTask(client.me()).errorAs<RelayError>();
    QVERIFY(error);
    QCOMPARE(error->status(), 403);
    QCOMPARE(error->message(), message);
    QVERIFY(!error->reason());
    QCOMPARE(m_peer->count("POST", "/api/devices/enroll"), 0);
    QCOMPARE(m_peer->count("GET", "/api/auth/me"), 1);
}

// When enrolling fails, the caller gets that failure (500) and not the 403 that led to it. The
// original request is not resent and the old token stays in the store.
void RelayPipelineTest::failedReenrolmentReplacesTheRefusal()
{
    m_peer->on("GET", "/api/auth/me", RelayPeerReply::json(403, {{"error", "device_not_approved"}}));
    m_peer->on("POST", "/api/devices/enroll", RelayPeerReply::json(500, {{"error", "enrol broke"}}));
    const auto error = runTask(keychainClient().me()).errorAs<RelayError>();
    QVERIFY(error);
    QCOMPARE(error->status(), 500);
    QCOMPARE(error->message(), QStringLiteral("enrol broke"));
    QCOMPARE(m_peer->count("GET", "/api/auth/me"), 1);
    QCOMPARE(m_store->read(), std::optional(m_tokenA));
    // A failed enrolment must leave the table too, or later callers with the same key would join a
    // flight that has ended.
    QCOMPARE(EnrollmentFlights::inFlight(), 0);
}

void RelayPipelineTest::concurrentCallersShareOneEnrolment()
{
    m_peer->on("GET", "/api/auth/me", RelayPeerReply::json(403, {{"error", "device_not_approved"}}));
    // The enrolment reply is held back so that all callers can be refused and gather on the same
    // flight before it finishes.
    m_peer->hold("POST", "/api/devices/enroll");
    // Two client objects show that the sharing is process-wide and not kept inside one client. The
    // first makes calls 0 and 2, the second makes call 1.
    RelayClient first = keychainClient();
    RelayClient second = keychainClient();
    std::vector<std::shared_ptr<TaskOutcome<RelayClient::Account>>> calls;
    for (int i = 0; i < 3; ++i)
        calls.push_back(startTask((i == 1 ? second : first).me()));

    // A flight is identified by base URL, device id and the refused token, joined with bars.
    // Callers that differ in one of these do not share it.
    const QString flightKey = m_peer->baseUrl().toString(QUrl::FullyEncoded) + "|dev-1|" + m_tokenA;
    // Waiting for three participants comes first: a caller that arrived after the reply could miss
    // the flight, and the counts below would no longer hold.
    QVERIFY(RelayPeer::waitUntil([&] { return EnrollmentFlights::participants(flightKey) == 3; }, 10000));
    QVERIFY(m_peer->waitForHeld(1));
    QCOMPARE(m_peer->heldExchanges().size(), 1);
    // By now the three first requests have been refused. Changing the route before releasing the
    // enrolment makes the three resends succeed.
    m_peer->on("GET", "/api/auth/me", RelayPeerReply::json(200, {{"id", 7}}));
    m_peer->heldExchanges().first()->reply(
        RelayPeerReply::json(200, {{"status", "approved"}, {"token", m_tokenB.toStdString()}}));
    for (const auto &call : calls) {
        QVERIFY(waitForTask(call));
        QVERIFY(!call->error);
        // The reply has no username, so the name is made from the id.
        QCOMPARE(call->value->displayName, QStringLiteral("user-7"));
    }
    QCOMPARE(m_peer->count("POST", "/api/devices/enroll"), 1);
    const auto mes = m_peer->requests("GET", "/api/auth/me");
    // Three refused requests plus three resends. The refusals all came before the enrolment
    // finished, so indexes 3 to 5 are the resends and must carry the new token.
    QCOMPARE(mes.size(), 6);
    for (int i = 3; i < 6; ++i)
        QCOMPARE(mes.at(i).header("Authorization"), "Bearer " + m_tokenB.toUtf8());
    QCOMPARE(EnrollmentFlights::inFlight(), 0);
}

void RelayPipelineTest::statusCheck_data()
{
    QTest::addColumn<bool>("isHttp");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("throws");
    QTest::addColumn<int>("errorStatus");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("reason");  // "-": absent
    // Any body will do with a 2xx status; it is not parsed at this point.
    QTest::newRow("200") << true << 200 << QByteArray("junk") << false << 0 << "" << "-";
    QTest::newRow("299") << true << 299 << QByteArray() << false << 0 << "" << "-";
    QTest::newRow("not HTTP") << false << -1 << QByteArray() << true << -1 << "no HTTP response" << "-";
    // When both are present, "message" is preferred to "error", and "reason" is carried
    // separately.
    QTest::newRow("message wins") << true << 500 << QByteArray(R"({"message":"m","error":"e","reason":"r"})")
                                  << true << 500 << "m" << "r";
    QTest::newRow("error only") << true << 500 << QByteArray(R"({"error":"e"})") << true << 500 << "e" << "-";
    // A field of the wrong type counts as absent: the number 5 is passed over in favour of
    // "error", and the reason 7 is dropped.
    QTest::newRow("non-text message") << true << 500 << QByteArray(R"({"message":5,"error":"e","reason":7})")
                                      << true << 500 << "e" << "-";
    // JSON with neither field falls back to the whole body text.
    QTest::newRow("neither: body text") << true << 500 << QByteArray(R"({"other":1})") << true << 500
                                        << R"({"other":1})" << "-";
    QTest::newRow("array body") << true << 500 << QByteArray(R"([1])") << true << 500 << "[1]" << "-";
    // An empty body is valid text and gives an empty message. The "HTTP 502" form is only for
    // bytes that cannot be read as UTF-8, as in the next row.
    QTest::newRow("empty body") << true << 502 << QByteArray() << true << 502 << "" << "-";
    QTest::newRow("not UTF-8") << true << 502 << QByteArray("\xff\xfe") << true << 502 << "HTTP 502" << "-";
    QTest::newRow("untrimmed text") << true << 403 << QByteArray(" nope \n") << true << 403 << " nope \n" << "-";
    // This error code is turned into a sentence built from the machine name and current version,
    // and the server's "reason" is not passed on.
    QTest::newRow("capability") << true << 409
                                << QByteArray(R"({"error":"daemon_capability_required","machineName":"Studio",)"
                                              R"("currentVersion":"1.1.2","reason":"old"})")
                                << true << 409
                                << "Update Vorlix on Studio to use this action (current 1.1.2, required 1.1.227)."
                                << "-";
    // A machine name that is not text becomes "this computer", and a missing version becomes
    // "unknown".
    QTest::newRow("capability defaults") << true << 409
                                         << QByteArray(R"({"error":"daemon_capability_required","machineName":3})")
                                         << true << 409
                                         << "Update Vorlix on this computer to use this action (current unknown, "
                                            "required 1.1.227)."
                                         << "-";
    QTest::newRow("markup as it is") << true << 500 << QByteArray("<html>oops</html>") << true << 500
                                     << "<html>oops</html>" << "-";
    QTest::newRow("error page as it is")
        << true << 502 << QByteArray("<html><body><h1>502 Bad Gateway</h1>nginx &amp; co</body></html>") << true << 502
        << "<html><body><h1>502 Bad Gateway</h1>nginx &amp; co</body></html>" << "-";
    // 1000 characters are cut to the first 300 plus one ellipsis character, 301 in all.
    QTest::newRow("long body is cut") << true << 500 << QByteArray(1000, 'x') << true << 500
                                      << QString(300, QLatin1Char('x')) + QChar(0x2026) << "-";
}

void RelayPipelineTest::statusCheck()
{
    QFETCH(bool, isHttp);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, throws);
    QFETCH(int, errorStatus);
    QFETCH(QString, message);
    QFETCH(QString, reason);
    RelayResponse response;
    response.isHttp = isHttp;
    response.status = status;
    response.body = body;
    try {
        RelayClient::assertOK(response);
        // Reached only when nothing was thrown, so a row that expects an error fails here and does
        // not pass unnoticed.
        QVERIFY(!throws);
    } catch (const RelayError &e) {
        QVERIFY(throws);
        QCOMPARE(e.status(), errorStatus);
        QCOMPARE(e.message(), message);
        // The dash stands for an absent reason because an empty string in the table would be a
        // reason that is present but empty.
        QCOMPARE(e.reason(), reason == "-" ? std::nullopt : std::optional(reason));
    }
}

void RelayPipelineTest::statusCheckOverTheWire()
{
    // C3 announces a two-byte UTF-8 character, but 28 cannot continue one, so the body is
    // unreadable as text even though it is labelled text/plain.
    m_peer->on("GET", "/bad", RelayPeerReply::bytes(502, QByteArray("\xc3\x28", 2), "text/plain"));
    m_peer->on("GET", "/ok", RelayPeerReply::bytes(200, QByteArray("payload")));
    RelayClient client = keychainClient();
    const auto bad = runTask(client.call("GET", QStringLiteral("/bad"))).errorAs<RelayError>();
    QVERIFY(bad);
    QCOMPARE(bad->status(), 502);
    QCOMPARE(bad->message(), QStringLiteral("HTTP 502"));
    const auto ok = runTask(client.call("GET", QStringLiteral("/ok")));
    QCOMPARE(ok.value, std::optional(QByteArray("payload")));
}

void RelayPipelineTest::transportFailureIsNotARelayError()
{
    // The peer closes the connection without answering. With no status to report, the caller must
    // be able to tell this from a refusal by the error's type alone.
    m_peer->on("GET", "/gone", RelayPeerReply::drop());
    const auto outcome = runTask(keychainClient().call("GET", QStringLiteral("/gone")));
    QVERIFY(outcome.finished);
    QVERIFY(outcome.errorAs<RelayTransportError>());
    QVERIFY(!outcome.errorAs<RelayError>());
}

void RelayPipelineTest::noRequestIsSentTwice_data()
{
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<bool>("reusedConnection");
    for (const char *method : {"GET", "POST", "PATCH", "DELETE"}) {
        QTest::addRow("%s, new connection", method) << QByteArray(method) << false;
        QTest::addRow("%s, kept-alive connection", method) << QByteArray(method) << true;
    }
}

// A connection that closes before the reply fails the call as a transport
// failure: the request is not sent again, and the next reply is not taken
// for this one.
void RelayPipelineTest::noRequestIsSentTwice()
{
    QFETCH(QByteArray, method);
    QFETCH(bool, reusedConnection);
    m_peer->on("GET", "/warm", RelayPeerReply::json(200, Json::object()));
    // The second reply exposes a resend: the call would then end with a 500 and "the next reply"
    // instead of a closed connection.
    m_peer->onSequence(method, "/once",
                       {RelayPeerReply::drop(), RelayPeerReply::json(500, {{"error", "the next reply"}})});
    RelayClient client = keychainClient();
    // Completing one call first leaves an open connection for the next to reuse, where network
    // stacks are most inclined to resend silently.
    if (reusedConnection)
        QVERIFY(!runTask(client.call("GET", QStringLiteral("/warm"))).error);
    const std::optional<QByteArray> body = method == "GET" ? std::nullopt : std::optional(QByteArray("{\"n\":1}"));
    const auto outcome = runTask(client.call(method, QStringLiteral("/once"), body));
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.errorAs<RelayTransportError>().value_or(RelayTransportError(QNetworkReply::NoError, {})).code(),
             QNetworkReply::RemoteHostClosedError);
    // Gives a late resend 300 ms to reach the peer; counting at once could miss it.
    QTest::qWait(300);
    QCOMPARE(m_peer->count(method, "/once"), 1);
    if (body)
        QCOMPARE(m_peer->requests(method, "/once").first().body, *body);
}

void RelayPipelineTest::logoutForgetsTokenAndPendingEnrolments()
{
    // Puts one pending result into the shared backoff, so that finding it empty after logout means
    // something.
    EnrollmentWireResult pending;
    pending.approval.status = QStringLiteral("pending");
    EnrollmentPendingBackoff::shared().record(QStringLiteral("k"), pending, QDateTime::currentDateTimeUtc());
    RelayClient client = keychainClient();
    QVERIFY(client.isAuthenticated());
    client.logout();
    QVERIFY(!client.isAuthenticated());
    QVERIFY(EnrollmentPendingBackoff::shared().isEmpty());
    // Logging out is purely local: the token and the pending results go, and the server is not
    // told.
    QVERIFY(m_peer->requests().isEmpty());
}

void RelayPipelineTest::tokenWithLineBreakCannotAddHeaders()
{
    m_peer->on("GET", "/h", RelayPeerReply::json(200, Json::object()));
    // A line break at the end is trimmed, so this token is sent as "Bearer tok".
    auto store = std::make_shared<InMemoryRelayUserTokenStore>(QStringLiteral("tok\n"));
    QVERIFY(!runTask(keychainClient(store).call("GET", QStringLiteral("/h"))).error);
    // A break inside the token cannot be trimmed away. The whole Authorization header is left out,
    // and the request still goes through without it.
    store->save(QStringLiteral("tok\r\nX-Injected: 1"));
    QVERIFY(!runTask(keychainClient(store).call("GET", QStringLiteral("/h"))).error);
    const auto seen = m_peer->requests();
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen.at(0).header("Authorization"), QByteArray("Bearer tok"));
    QVERIFY(!seen.at(1).hasHeader("Authorization"));
    QVERIFY(!seen.at(1).hasHeader("X-Injected"));
}

VORLIX_TEST_MAIN_CORE(RelayPipelineTest)
#include "RelayPipelineTest.moc"
