/*
 * Drives a relay peer from the outside with Qt's own network client and checks both ends: what the
 * client receives and what the peer recorded. It covers fixed, sequenced and held replies, event
 * streams, WebSocket upgrades and scripted device approvals. init() and cleanup() give each test
 * its own peer and client, so request and stream counts start from zero. Waiting goes through
 * QCoro or waitUntil(), with a timeout where the peer's side must catch up.
 */
#include "support/TestMain.h"

#include <relay/RelayPeer.h>
#include <relay/RelayPeerScript.h>

#include <nlohmann/json.hpp>

#include <QCoroNetworkReply>
#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QWebSocket>

// Qt Test runs the private slots as test functions, with init() before and cleanup() after each
// one.
class RelayPeerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void recordsAndAnswersAnyBody();
    void sequencesAndHeldReplies();
    void streamsAreFedFinishedAndDropped();
    void webSocketRoutes();
    void scriptedDeviceApprovals();

private:
    QNetworkReply *send(const QByteArray &method, const QString &pathAndQuery, const QByteArray &body = {});

    std::unique_ptr<RelayPeer> m_peer;
    std::unique_ptr<QNetworkAccessManager> m_nam;
};

void RelayPeerTest::init()
{
    m_peer = std::make_unique<RelayPeer>();
    // A failure here makes Qt Test skip the test function, so no test runs with m_nam still unset.
    QVERIFY(m_peer->start());
    m_nam = std::make_unique<QNetworkAccessManager>();
}

void RelayPeerTest::cleanup()
{
    // The client goes first, so its connections are ended while the peer still exists.
    m_nam.reset();
    m_peer.reset();
}

QNetworkReply *RelayPeerTest::send(const QByteArray &method, const QString &pathAndQuery, const QByteArray &body)
{
    // Path and query are joined as text and parsed together, so escapes such as %2F are kept as
    // the test wrote them.
    QNetworkRequest request(QUrl(m_peer->baseUrl().toString() + pathAndQuery));
    request.setRawHeader("Authorization", "Bearer abc");
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    // The manager is the reply's parent, but callers hold the reply in a unique_ptr. That works
    // because those locals are destroyed at the end of the test, before cleanup() deletes the
    // manager.
    return m_nam->sendCustomRequest(request, method, body);
}

void RelayPeerTest::recordsAndAnswersAnyBody()
{
    // The first two bytes are not valid UTF-8, so a body that passed through text on the way would
    // not compare equal below.
    m_peer->on("POST", "/api/devices/*", RelayPeerReply::bytes(502, QByteArray("\xff\xfe bad", 6))
                                             .withHeader("Retry-After", "7"));
    // The escapes test where decoding happens: %2F must not split the path, and a=1%262 must be
    // one value, "1&2", not the start of another item.
    std::unique_ptr<QNetworkReply> reply(send("POST", "/api/devices/x%2F..%2Fy/revoke?a=1%262&b=%3F", "{\"k\":1}"));
    QCoro::waitFor(qCoro(reply.get()).waitForFinished());
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 502);
    QCOMPARE(reply->rawHeader("Retry-After"), QByteArray("7"));
    QCOMPARE(reply->readAll(), QByteArray("\xff\xfe bad", 6));

    QCOMPARE(m_peer->requests().size(), 1);
    const RelayPeerRequest r = m_peer->requests().first();
    QCOMPARE(r.method, QByteArray("POST"));
    QCOMPARE(r.encodedPath, QByteArray("/api/devices/x%2F..%2Fy/revoke"));
    QCOMPARE(r.encodedQuery, QByteArray("a=1%262&b=%3F"));
    QCOMPARE(r.queryValue("a"), QStringLiteral("1&2"));
    QCOMPARE(r.queryValue("b"), QStringLiteral("?"));
    // send() writes "Authorization", so this lookup also shows that header names are matched
    // regardless of case.
    QCOMPARE(r.header("authorization"), QByteArray("Bearer abc"));
    QCOMPARE(r.json()["k"].get<int>(), 1);

    // A path with no route is answered 404 rather than left waiting.
    std::unique_ptr<QNetworkReply> missing(send("GET", "/nowhere"));
    QCoro::waitFor(qCoro(missing.get()).waitForFinished());
    QCOMPARE(missing->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
}

void RelayPeerTest::sequencesAndHeldReplies()
{
    // Two replies serve three requests: 403, then 200, and the last one is repeated.
    m_peer->onSequence("GET", "/s", {RelayPeerReply::json(403, {{"error", "x"}}), RelayPeerReply::json(200, {})});
    for (int expected : {403, 200, 200}) {
        std::unique_ptr<QNetworkReply> reply(send("GET", "/s"));
        QCoro::waitFor(qCoro(reply.get()).waitForFinished());
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), expected);
    }

    m_peer->hold("POST", "/h");
    std::unique_ptr<QNetworkReply> a(send("POST", "/h", "{}"));
    std::unique_ptr<QNetworkReply> b(send("POST", "/h", "{}"));
    // Both requests must have arrived before the first held exchange is used; the 201 checked on a
    // below relies on that exchange being a's.
    QVERIFY(m_peer->waitForHeld(2));
    QVERIFY(!a->isFinished());
    m_peer->heldExchanges().at(0)->reply(RelayPeerReply::json(201, {{"ok", true}}));
    // A dropped connection may be retried once by the client: drop every try.
    QVERIFY(RelayPeer::waitUntil([&] {
        for (RelayPeerExchange *held : m_peer->heldExchanges())
            held->reply(RelayPeerReply::drop());
        return a->isFinished() && b->isFinished();
    }, 5000));
    QCOMPARE(a->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
    QVERIFY(b->error() != QNetworkReply::NoError);
    // No status at all tells a dropped connection from an HTTP error reply, which would also set
    // error().
    QVERIFY(!b->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid());
}

void RelayPeerTest::streamsAreFedFinishedAndDropped()
{
    m_peer->stream("GET", "/api/inbox/stream");
    std::unique_ptr<QNetworkReply> reply(send("GET", "/api/inbox/stream"));
    QByteArray received;
    // Data can arrive in several pieces, so it is gathered here; the blank line that ends an event
    // tells the wait below that the event is complete.
    connect(reply.get(), &QIODevice::readyRead, this, [&] { received += reply->readAll(); });
    QVERIFY(m_peer->waitForStreams(1));
    RelayPeerStream *stream = m_peer->streams().first();
    QVERIFY(stream->sendEvent("{\"a\":1}", "inbox-message"));
    QVERIFY(RelayPeer::waitUntil([&] { return received.contains("\n\n"); }, 5000));
    QCOMPARE(received, QByteArray("event: inbox-message\ndata: {\"a\":1}\n\n"));
    // Cutting the connection in mid-stream must reach the client as an error, whereas finish()
    // further down must end the reply without one.
    stream->drop();
    QVERIFY(!stream->isOpen());
    QCoro::waitFor(qCoro(reply.get()).waitForFinished());
    QVERIFY(reply->error() != QNetworkReply::NoError);

    std::unique_ptr<QNetworkReply> second(send("GET", "/api/inbox/stream"));
    // Streams are counted over the whole test, closed ones included, so the second is waited for
    // with 2 and found with last().
    QVERIFY(m_peer->waitForStreams(2));
    m_peer->streams().last()->send("data: x\n\n");
    m_peer->streams().last()->finish();
    QCoro::waitFor(qCoro(second.get()).waitForFinished());
    QCOMPARE(second->error(), QNetworkReply::NoError);
    QCOMPARE(second->readAll(), QByteArray("data: x\n\n"));

    // A client that goes away closes the stream on the peer's side.
    std::unique_ptr<QNetworkReply> third(send("GET", "/api/inbox/stream"));
    QVERIFY(m_peer->waitForStreams(3));
    RelayPeerStream *last = m_peer->streams().last();
    third->abort();
    // The peer learns of the abort only once the closed connection reaches it, so this has to be
    // waited for.
    QVERIFY(RelayPeer::waitUntil([&] { return !last->isOpen(); }, 5000));
}

void RelayPeerTest::webSocketRoutes()
{
    m_peer->onWebSocket("/api/terminal/attach", [](QWebSocket *ws, const RelayPeerRequest &) {
        // The socket is both sender and context, so the echo connection ends with it.
        QObject::connect(ws, &QWebSocket::textMessageReceived, ws,
                         [ws](const QString &text) { ws->sendTextMessage(QStringLiteral("echo:") + text); });
    });
    QWebSocket client;
    QString echoed;
    connect(&client, &QWebSocket::textMessageReceived, this, [&](const QString &t) { echoed = t; });
    // Sent from the connected signal, because no message can go out before the handshake is done.
    connect(&client, &QWebSocket::connected, this, [&] { client.sendTextMessage(QStringLiteral("hi")); });
    QUrl url(m_peer->baseUrl());
    url.setScheme(QStringLiteral("ws"));
    url.setPath(QStringLiteral("/api/terminal/attach"));
    // %25 is an escaped percent sign, so the pane reads "%1" once decoded, as checked below.
    url.setQuery(QStringLiteral("pane=%251"));
    QNetworkRequest request(url);
    request.setRawHeader("Authorization", "Bearer t");
    client.open(request);
    QVERIFY(RelayPeer::waitUntil([&] { return !echoed.isEmpty(); }, 5000));
    QCOMPARE(echoed, QStringLiteral("echo:hi"));
    // An upgrade is recorded like other requests, under the method name "WEBSOCKET", with its
    // query and headers.
    const auto upgrades = m_peer->requests("WEBSOCKET", "/api/terminal/attach");
    QCOMPARE(upgrades.size(), 1);
    QCOMPARE(upgrades.first().queryValue("pane"), QStringLiteral("%1"));
    QCOMPARE(upgrades.first().header("Authorization"), QByteArray("Bearer t"));
    QCOMPARE(m_peer->webSockets().size(), 1);
    client.close();
}

// A script's "devices" serve the device approval endpoints: the waiting
// request by the daemon's token, decided once.
void RelayPeerTest::scriptedDeviceApprovals()
{
    // The daemon's token equals the bearer that send() puts on each request, while the account's
    // differs. The pending and approve calls are therefore let in and the account's list is
    // refused.
    const QByteArray script = R"({"routes": [], "devices": {"daemonToken": "abc", "accountToken": "acct",
        "pending": [{"requestId": "r1", "deviceName": "Ana's phone", "requestCount": 2}],
        "approved": [{"deviceId": "d1", "deviceName": "Studio"}]}})";
    QCOMPARE(RelayPeerScript::load(*m_peer, script), QString());
    const auto body = [](QNetworkReply *reply) {
        QCoro::waitFor(qCoro(reply).waitForFinished());
        // With exceptions turned off, a body that is not JSON gives a discarded value instead of
        // throwing.
        return nlohmann::json::parse(reply->readAll().toStdString(), nullptr, false);
    };
    std::unique_ptr<QNetworkReply> pending(send("GET", "/api/devices/pending"));
    const nlohmann::json list = body(pending.get());
    QCOMPARE(pending->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(int(list["pending"].size()), 1);
    QCOMPARE(QString::fromStdString(list["pending"][0].value("deviceName", std::string())), QStringLiteral("Ana's phone"));
    QCOMPARE(list["pending"][0].value("requestCount", 0), 2);
    // The same approval is sent twice: the first decides r1, and the second finds it already
    // decided and gets 409.
    for (const int status : {200, 409}) {
        std::unique_ptr<QNetworkReply> approve(send("POST", "/api/devices/approve", R"({"requestId":"r1"})"));
        // Called only for its wait; the parsed body is not used.
        body(approve.get());
        QCOMPARE(approve->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
    }
    // The account's list wants the account's token.
    std::unique_ptr<QNetworkReply> devices(send("GET", "/api/devices"));
    QCOMPARE(QString::fromStdString(body(devices.get()).value("error", std::string())), QStringLiteral("unauthorized"));
    // load() reports a bad script by returning the error text, here for an array where an object
    // is needed.
    QCOMPARE(RelayPeerScript::load(*m_peer, R"({"routes": [], "devices": []})"), QStringLiteral("\"devices\" must be an object"));
}

// The class has Q_OBJECT inside a .cpp, so its moc output is included after this line to define
// the meta-object.
VORLIX_TEST_MAIN_CORE(RelayPeerTest)
#include "RelayPeerTest.moc"
