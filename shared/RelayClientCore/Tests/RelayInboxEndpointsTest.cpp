/*
 * Checks the RelayClient calls for inbox threads, notifications, file downloads and conversation
 * history against a scripted RelayPeer. A test registers routes, calls through a new client and
 * then looks at both ends: the decoded result or error, and the request as the peer received it,
 * with its encoded path, query, headers and body. Plain calls are awaited in place. Tests that
 * send event frames by hand first wait for the peer to see the connection. A RelayError carries
 * the HTTP status of a refused call, or -1 when the client itself gives up.
 */
#include "support/AsyncWait.h"
#include "RelayTestSupport.h"
#include "support/TestMain.h"

#include <RelayClientCore/InMemoryRelayDeviceIDStore.h>
#include <RelayClientCore/InMemoryRelayUserTokenStore.h>
#include <RelayClientCore/RelayClient.h>
#include <RelayClientCore/RelayTransportError.h>
#include <relay/RelayPeer.h>

#include <nlohmann/json.hpp>

#include <QCoroTask>
#include <QSignalSpy>

namespace {

// A thread that decodes. readFailures() removes one field from a copy to get one that does not, so
// the fields here must stay sufficient for decoding.
const nlohmann::json kThread = {{"agentSlug", "ana"}, {"agentDisplay", "Ana"}, {"lastPreview", "hi"},
                                {"lastAtMs", 1.5}, {"unreadCount", 1}};

}  // namespace

// Qt Test runs init() and cleanup() around each test function and data row, so routes and recorded
// requests do not carry over, and indexes such as reqs[0] count from the start of the test.
class RelayInboxEndpointsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void threadsAndMessages();
    void pathValuesAreOneSegment();
    void decisionsRepliesAndRead();
    void deleteThread();
    void readFailures();
    void notifications();
    void download();
    void downloadFileName_data();
    void downloadFileName();
    void changeStreamSignals();
    void changeStreamUnavailable();
    void changeStreamStopCloses();
    void historySnapshot();
    void historyFailures();

private:
    // Makes a new client with its own stores per call, so calls in a test share nothing but the
    // peer. Tests use it as a temporary, which means that a stream or task they keep has to
    // outlive its client.
    RelayClient client() const
    {
        return RelayClient(m_peer->baseUrl(), RelayClient::Credential::withToken(QStringLiteral("tok")), nullptr,
                           std::make_shared<InMemoryRelayUserTokenStore>(),
                           std::make_shared<InMemoryRelayDeviceIDStore>(QStringLiteral("device-1")));
    }
    std::unique_ptr<RelayPeer> m_peer;
};

void RelayInboxEndpointsTest::init()
{
    // Must come before client(), which dereferences m_peer for the base URL.
    m_peer = std::make_unique<RelayPeer>();
    QVERIFY(m_peer->start());
}

void RelayInboxEndpointsTest::cleanup() { m_peer.reset(); }

void RelayInboxEndpointsTest::threadsAndMessages()
{
    m_peer->on("GET", "/api/inbox/threads", RelayPeerReply::json(200, nlohmann::json::array({kThread})));
    // The second message has nothing but an id and still has to decode, unlike a thread that lacks
    // its preview.
    m_peer->on("GET", "/api/inbox/threads/s/messages",
               RelayPeerReply::json(200, nlohmann::json::parse(R"([{"id":42,"body":"b"},{"id":43}])")));

    const auto threads = AsyncWait::wait(client().fetchInboxThreads());
    QCOMPARE(threads.size(), 1);
    QCOMPARE(threads.first().agentSlug, QStringLiteral("ana"));
    // Without an argument no query is sent at all, not an empty one; a scope adds "scope=all". The
    // hasQuery check on the first request tells these apart.
    AsyncWait::wait(client().fetchInboxThreads(QStringLiteral("all")));
    const auto messages = AsyncWait::wait(client().fetchInboxMessages(QStringLiteral("s"), std::nullopt, 50));
    QCOMPARE(messages.size(), 2);
    AsyncWait::wait(client().fetchInboxMessages(QStringLiteral("s"), 42.0, 50));

    const auto reqs = m_peer->requests();
    QCOMPARE(reqs.size(), 4);
    QVERIFY(!reqs[0].hasQuery);
    QCOMPARE(reqs[1].encodedQuery, QByteArray("scope=all"));
    QCOMPARE(reqs[2].encodedQuery, QByteArray("limit=50"));
    // The message id is a double and is written with its fraction, 42.0. The comparison is on raw
    // bytes, so the order of the parameters counts too.
    QCOMPARE(reqs[3].encodedQuery, QByteArray("limit=50&before=42.0"));
    // The capability header and the bearer have to be on all four inbox reads, with or without a
    // query.
    for (const auto &r : reqs) {
        QCOMPARE(r.header("X-Vorlix-Inbox-Caps"), QByteArray("answer-marker"));
        QCOMPARE(r.header("Authorization"), QByteArray("Bearer tok"));
    }
}

void RelayInboxEndpointsTest::pathValuesAreOneSegment()
{
    // Slugs and tokens come from the relay and from agents: "/", "?" and ".."
    // stay inside their one segment and never reach another endpoint.
    m_peer->on("*", "/api/*", RelayPeerReply::json(200, nlohmann::json::array()));
    AsyncWait::wait(client().fetchInboxMessages(QStringLiteral("../../devices?x=1"), std::nullopt, 5));
    // The slashes become %2F, so the dots stay part of a longer segment and are not resolved as a
    // step up. "?" becomes %3F and starts no query.
    QCOMPARE(m_peer->requests().last().encodedPath, QByteArray("/api/inbox/threads/..%2F..%2Fdevices%3Fx%3D1/messages"));
    QCOMPARE(m_peer->requests().last().encodedQuery, QByteArray("limit=5"));
    AsyncWait::wait(client().fetchInboxThreads(QStringLiteral("all&x=y")));
    // "&" and "=" are encoded as %26 and %3D, so the text stays one scope value and adds no
    // parameter x.
    QCOMPARE(m_peer->requests().last().encodedQuery, QByteArray("scope=all%26x%3Dy"));

    const int before = m_peer->requests().size();
    // Encoding can't help with these values: dots are left as they are, so "." and ".." would be
    // resolved as path steps, and an empty value would leave no segment. They are refused instead.
    for (const QString &bad : {QStringLiteral(".."), QStringLiteral("."), QString()}) {
        const RelayError e = relayErrorOf(client().deleteInboxThread(bad));
        QCOMPARE(e.status(), -1);
        QCOMPARE(e.message(), QStringLiteral("invalid path segment"));
        QCOMPARE(relayErrorOf(client().downloadFile(bad)).status(), -1);
    }
    // The unchanged count shows that the refusal happens before sending. The wildcard route would
    // have answered these requests.
    QCOMPARE(m_peer->requests().size(), before);
}

void RelayInboxEndpointsTest::decisionsRepliesAndRead()
{
    const nlohmann::json reply = {{"message", {{"id", 42}, {"body", "done"}, {"direction", "out"}}}};
    m_peer->on("POST", "/api/inbox/threads/s/messages/42/decision", RelayPeerReply::json(200, reply));
    m_peer->on("POST", "/api/inbox/threads/s/reply", RelayPeerReply::json(200, reply));
    m_peer->on("POST", "/api/inbox/threads/s/read", RelayPeerReply::json(200, {{"ok", true}}));

    // The id in the path is rounded to the nearest whole number: 41.6 becomes 42. Cut off, it
    // would be 41, for which no route is registered.
    InboxMessage m = AsyncWait::wait(client().answerInboxDecision(QStringLiteral("s"), 41.6, QStringLiteral("a")));
    QCOMPARE(m.body, QStringLiteral("done"));
    AsyncWait::wait(client().answerInboxDecision(QStringLiteral("s"), 42.0, QStringLiteral("b")));
    QCOMPARE(m_peer->count("POST", "/api/inbox/threads/s/messages/42/decision"), 2);
    // The first request is the answer sent for 41.6, with the choice under "k" and a fixed device
    // name next to it.
    const auto answer = m_peer->requests().first().json();
    QVERIFY(answer == nlohmann::json({{"k", "a"}, {"device", "Mac"}}));

    m = AsyncWait::wait(client().replyToInboxThread(QStringLiteral("s"), QStringLiteral("hello")));
    QCOMPARE(m.direction, InboxMessage::Direction::Out);
    QVERIFY(m_peer->requests().last().json() == nlohmann::json({{"text", "hello"}}));

    AsyncWait::wait(client().markInboxRead(QStringLiteral("s")));
    // Without an id the body is an empty JSON object, not an empty body; with one it holds upToId.
    QCOMPARE(m_peer->requests().last().body, QByteArray("{}"));
    AsyncWait::wait(client().markInboxRead(QStringLiteral("s"), 17.0));
    QCOMPARE(m_peer->requests().last().json()["upToId"].get<double>(), 17.0);

    // A refused answer passes the relay's own text on.
    m_peer->on("POST", "/api/inbox/threads/s/messages/7/decision",
               RelayPeerReply::json(409, {{"error", "decision_expired"}}));
    const RelayError e = relayErrorOf(client().answerInboxDecision(QStringLiteral("s"), 7, QStringLiteral("a")));
    QCOMPARE(e.status(), 409);
    QCOMPARE(e.message(), QStringLiteral("decision_expired"));
}

void RelayInboxEndpointsTest::deleteThread()
{
    m_peer->on("DELETE", "/api/inbox/threads/gone", RelayPeerReply::json(404, {{"error", "not_found"}}));
    m_peer->on("DELETE", "/api/inbox/threads/ok", RelayPeerReply::empty(204));
    m_peer->on("DELETE", "/api/inbox/threads/broken", RelayPeerReply::json(500, {{"message", "boom"}}));
    // A 404 counts as success, since the thread is gone either way, so a repeated delete does not
    // fail. This line passes by not throwing.
    AsyncWait::wait(client().deleteInboxThread(QStringLiteral("gone")));
    // A 204 has no body, so success must not depend on parsing JSON.
    AsyncWait::wait(client().deleteInboxThread(QStringLiteral("ok")));
    // Failures other than 404 are still reported, with the relay's message as the text.
    const RelayError e = relayErrorOf(client().deleteInboxThread(QStringLiteral("broken")));
    QCOMPARE(e.status(), 500);
    QCOMPARE(e.message(), QStringLiteral("boom"));
}

void RelayInboxEndpointsTest::readFailures()
{
    m_peer->on("GET", "/api/inbox/threads", RelayPeerReply::json(500, {{"message", "db down"}, {"reason", "r"}}));
    const RelayError e = relayErrorOf(client().fetchInboxThreads());
    QCOMPARE(e.status(), 500);
    QCOMPARE(e.message(), QStringLiteral("db down"));
    // The reason is kept apart from the message. reason() is optional and is dereferenced here
    // because this reply has one.
    QCOMPARE(*e.reason(), QStringLiteral("r"));

    // One thread that does not read fails the whole list.
    nlohmann::json bad = kThread;
    bad.erase("lastPreview");
    m_peer->on("GET", "/api/inbox/threads", RelayPeerReply::json(200, nlohmann::json::array({kThread, bad})));
    QVERIFY_THROWS_EXCEPTION(RelayDecodingError, AsyncWait::wait(client().fetchInboxThreads()));
    // Registering the same method and path again replaces the earlier reply. This one wraps the
    // list in an object, while the threads endpoint has to return a bare array.
    m_peer->on("GET", "/api/inbox/threads", RelayPeerReply::json(200, {{"threads", nlohmann::json::array()}}));
    QVERIFY_THROWS_EXCEPTION(RelayDecodingError, AsyncWait::wait(client().fetchInboxThreads()));
}

void RelayInboxEndpointsTest::notifications()
{
    // Unlike threads, notifications come wrapped in an object. n2 has no payload and still
    // decodes, while n1 counts as a file because of its payload.
    m_peer->on("GET", "/api/notifications",
               RelayPeerReply::json(200, nlohmann::json::parse(R"({"notifications":[{"id":"n1","payload":
                   {"token":"t","filename":"a.txt","size":3,"mimeType":"text/plain"}},{"id":"n2"}]})")));
    m_peer->on("POST", "/api/notifications/read", RelayPeerReply::json(200, {{"ok", true}}));
    const auto list = AsyncWait::wait(client().fetchNotifications());
    QCOMPARE(list.size(), 2);
    QVERIFY(list[0].isFile());
    // The capability header belongs to the inbox endpoints and must not appear here.
    QVERIFY(!m_peer->requests().last().hasHeader("X-Vorlix-Inbox-Caps"));

    AsyncWait::wait(client().markNotificationRead(QStringLiteral("n1")));
    QVERIFY(m_peer->requests().last().json() == nlohmann::json({{"id", "n1"}}));
    AsyncWait::wait(client().markAllNotificationsRead());
    QVERIFY(m_peer->requests().last().json() == nlohmann::json({{"all", true}}));

    // An entry without an id fails the whole list, so a caller gets an error and not a shortened
    // list.
    m_peer->on("GET", "/api/notifications",
               RelayPeerReply::json(200, nlohmann::json::parse(R"({"notifications":[{"id":"n1"},{"title":"no id"}]})")));
    QVERIFY_THROWS_EXCEPTION(RelayDecodingError, AsyncWait::wait(client().fetchNotifications()));
    // This error body is not JSON, so its plain text becomes the message.
    m_peer->on("POST", "/api/notifications/read", RelayPeerReply::bytes(502, "Bad Gateway"));
    const RelayError e = relayErrorOf(client().markAllNotificationsRead());
    QCOMPARE(e.status(), 502);
    QCOMPARE(e.message(), QStringLiteral("Bad Gateway"));
}

void RelayInboxEndpointsTest::download()
{
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end. The six bytes are 00, 01, FF and "pdf".
    const QByteArray bytes("\x00\x01\xFFpdf", 6);
    // The route is registered in its encoded form: the slash in the token "tok/1" has to arrive as
    // %2F inside one segment.
    m_peer->on("GET", "/api/files/tok%2F1",
               RelayPeerReply::bytes(200, bytes, "application/pdf; charset=binary")
                   .withHeader("Content-Disposition", "attachment; filename=\"../../.ssh/authorized_keys\""));
    m_peer->on("GET", "/api/files/plain", RelayPeerReply::bytes(200, "x", QByteArray()));
    m_peer->on("GET", "/api/files/missing", RelayPeerReply::json(404, {{"error", "file_not_found"}}));

    RelayFileDownload d = AsyncWait::wait(client().downloadFile(QStringLiteral("tok/1")));
    QCOMPARE(d.data, bytes);
    // The content type is passed on whole, with its charset parameter.
    QCOMPARE(d.mimeType, QStringLiteral("application/pdf; charset=binary"));
    // The name comes from the relay, so just its last component is kept; a caller that joins it to
    // a folder stays inside that folder.
    QCOMPARE(d.filename, QStringLiteral("authorized_keys"));

    d = AsyncWait::wait(client().downloadFile(QStringLiteral("plain")));
    // Without a Content-Disposition header the name falls back to "file".
    QCOMPARE(d.filename, QStringLiteral("file"));

    const RelayError e = relayErrorOf(client().downloadFile(QStringLiteral("missing")));
    QCOMPARE(e.status(), 404);
    QCOMPARE(e.message(), QStringLiteral("file_not_found"));
}

void RelayInboxEndpointsTest::downloadFileName_data()
{
    QTest::addColumn<QString>("disposition");
    QTest::addColumn<QString>("name");
    QTest::newRow("quoted") << QStringLiteral("attachment; filename=\"report.pdf\"") << QStringLiteral("report.pdf");
    // Just the quoted form of filename= is read. The unquoted and the extended filename*= forms
    // give the fallback "file".
    QTest::newRow("unquoted") << QStringLiteral("attachment; filename=report.pdf") << QStringLiteral("file");
    QTest::newRow("extended only") << QStringLiteral("attachment; filename*=UTF-8''r%C3%A9.pdf") << QStringLiteral("file");
    QTest::newRow("missing") << QString() << QStringLiteral("file");
    QTest::newRow("first match") << QStringLiteral("filename=\"a.txt\"; filename=\"b.txt\"") << QStringLiteral("a.txt");
    QTest::newRow("absolute") << QStringLiteral("attachment; filename=\"/etc/passwd\"") << QStringLiteral("passwd");
    // After C++ escaping the header holds two backslashes at each step. Backslashes separate
    // components just as slashes do, so win.ini is left.
    QTest::newRow("backslashes") << QStringLiteral("attachment; filename=\"..\\\\..\\\\win.ini\"") << QStringLiteral("win.ini");
    // The last component here is "..", which names a folder and not a file. "dir/" in the next row
    // leaves an empty one. Both give "file".
    QTest::newRow("dot dot") << QStringLiteral("attachment; filename=\"..\"") << QStringLiteral("file");
    QTest::newRow("trailing slash") << QStringLiteral("attachment; filename=\"dir/\"") << QStringLiteral("file");
    // The zero byte and the escape character are removed and the rest is joined, so the name
    // becomes abc.txt and is not cut off at the zero.
    QTest::newRow("control characters") << QStringLiteral("attachment; filename=\"a\u0000b\u001bc.txt\"") << QStringLiteral("abc.txt");
    // A single leading dot is a valid part of a name and must not be stripped along with path
    // dots.
    QTest::newRow("hidden kept") << QStringLiteral("attachment; filename=\".env\"") << QStringLiteral(".env");
}

void RelayInboxEndpointsTest::downloadFileName()
{
    QFETCH(QString, disposition);
    QFETCH(QString, name);
    QCOMPARE(RelayFileDownload::filenameFromDisposition(disposition), name);
}

void RelayInboxEndpointsTest::changeStreamSignals()
{
    m_peer->stream("GET", "/api/inbox/stream");
    // The client is a temporary that ends with this statement, so the stream has to keep what it
    // needs by itself.
    auto stream = client().inboxChangeStream();
    QSignalSpy changed(stream.get(), &InboxChangeStream::changed);
    QSignalSpy ended(stream.get(), &InboxChangeStream::ended);
    // Nothing can be sent before the peer has the connection. The spies are attached earlier, so
    // no signal is missed.
    QVERIFY(m_peer->waitForStreams(1));
    RelayPeerStream *server = m_peer->streams().first();
    QCOMPARE(server->request().header("X-Vorlix-Inbox-Caps"), QByteArray("answer-marker"));
    QCOMPARE(server->request().header("Authorization"), QByteArray("Bearer tok"));

    QVERIFY(server->sendEvent("{\"thread\":\"ana\"}", "inbox-message"));
    QTRY_COMPARE(changed.size(), 1);
    // Other events, data without an event, and a capitalised field give nothing.
    QVERIFY(server->send("event: ping\ndata: x\n\ndata: {}\n\nEvent: inbox-message\ndata: {}\n\n"));
    // The name survives blank lines and resets after its first data line; CR
    // and CR LF end lines too, and a raw U+2028 inside the data does not.
    QVERIFY(server->send("event:inbox-message\r\n\r\ndata: {\"t\":\"a\xE2\x80\xA8" "b\"}\rdata: 2\n"));
    // Sent last, so its signal comes after the lines above were read. The total of 3 is one from
    // the first event, one from the mixed line endings, where the second data line no longer has a
    // name, and one from this event.
    QVERIFY(server->sendEvent("{}", "inbox-message"));
    QTRY_COMPARE(changed.size(), 3);
    QVERIFY(!stream->isEnded());

    server->finish();
    QTRY_COMPARE(ended.size(), 1);
    // A stream that the relay closes in the normal way ends without an error.
    QVERIFY(!stream->error());
    // Counted again after the end, when a signal too many from the lines above would have arrived.
    QCOMPARE(changed.size(), 3);
}

void RelayInboxEndpointsTest::changeStreamUnavailable()
{
    m_peer->on("GET", "/api/inbox/stream", RelayPeerReply::json(503, {{"message", "maintenance"}}));
    auto stream = client().inboxChangeStream();
    // The spy is attached after the call returns, so "ended" has to come later from the event loop
    // and not from inside the call.
    QSignalSpy ended(stream.get(), &InboxChangeStream::ended);
    QTRY_COMPARE(ended.size(), 1);
    QVERIFY(stream->error());
    try {
        // The error is held as an exception pointer, and rethrowing it is the way to reach its
        // type and fields.
        std::rethrow_exception(stream->error());
    } catch (const RelayError &e) {
        QCOMPARE(e.status(), 503);
        // The text is fixed: the relay's "maintenance" is not passed on, unlike in the plain inbox
        // calls.
        QCOMPARE(e.message(), QStringLiteral("Inbox stream unavailable"));
        QVERIFY(!e.reason());
    } catch (...) {
        // Without this branch another exception type would escape from the test slot instead of
        // being reported as a failure.
        QFAIL("not a RelayError");
    }

    // A connection dropped before any reply is a transport failure.
    m_peer->on("GET", "/api/inbox/stream", RelayPeerReply::drop());
    auto dropped = client().inboxChangeStream();
    QSignalSpy droppedEnded(dropped.get(), &InboxChangeStream::ended);
    QTRY_COMPARE(droppedEnded.size(), 1);
    QVERIFY(dropped->error());
}

void RelayInboxEndpointsTest::changeStreamStopCloses()
{
    m_peer->stream("GET", "/api/inbox/stream");
    auto stream = client().inboxChangeStream();
    QSignalSpy ended(stream.get(), &InboxChangeStream::ended);
    QVERIFY(m_peer->waitForStreams(1));
    // The peer may delete its stream object once the connection closes. QPointer turns null then,
    // so the checks below accept either a null pointer or a closed stream.
    QPointer<RelayPeerStream> server = m_peer->streams().first();
    QVERIFY(server->sendEvent("{}", "inbox-message"));
    QTRY_VERIFY(server && server->isOpen());
    stream->stop();
    // Compared without waiting: stop() emits "ended" before it returns, and a stop by the caller
    // is not an error.
    QCOMPARE(ended.size(), 1);
    QVERIFY(!stream->error());
    QTRY_VERIFY(!server || !server->isOpen());

    // Letting the stream go closes its connection too.
    auto second = client().inboxChangeStream();
    // The count includes the first stream, already closed, so 2 means that the new one has arrived
    // and is the last in the list.
    QVERIFY(m_peer->waitForStreams(2));
    QPointer<RelayPeerStream> secondServer = m_peer->streams().last();
    // Destroying the object without calling stop() must be enough to close the connection.
    second.reset();
    QTRY_VERIFY(!secondServer || !secondServer->isOpen());
}

void RelayInboxEndpointsTest::historySnapshot()
{
    m_peer->stream("GET", "/api/conversation");
    // The task is kept and not awaited yet, because the peer has to send the frames while the call
    // is running.
    auto task = client().fetchConversationHistoryTurnsSnapshot(QStringLiteral("%3"), 500, 7);
    QVERIFY(m_peer->waitForStreams(1));
    RelayPeerStream *server = m_peer->streams().first();
    // The pane id "%3" is a literal percent sign and a digit, so it is sent as %253. Sent bare, it
    // would look like a broken escape.
    QCOMPARE(server->request().encodedQuery, QByteArray("paneId=%253&limit=500&daemonId=7"));
    // An unreadable line and a frame of another type are skipped; a raw U+2028
    // inside a text value does not split the frame.
    QVERIFY(server->send("data: {not json\n\nevent: status\ndata: {\"type\":\"status\",\"turns\":[]}\n\n"));
    QVERIFY(server->send("event: conversation-history\ndata: {\"type\":\"conversation-history\",\"turns\":"
                         "[{\"turnId\":\"t1\",\"role\":\"user\",\"blocks\":[{\"type\":\"text\",\"text\":\"a\xE2\x80\xA8" "b\"}]}]}\n\n"));
    // The stream stays open: the first history frame ends the call.
    const QList<ConversationTurn> turns = AsyncWait::wait(std::move(task));
    QCOMPARE(turns.size(), 1);
    QCOMPARE(turns.first().turnId, QStringLiteral("t1"));
    QCOMPARE(turns.first().blocks.first().text, QStringLiteral("a\u2028b"));
    QPointer<RelayPeerStream> watched = server;
    // The peer never finishes this stream, so a closed connection shows that the client closed it
    // after taking its frame.
    QTRY_VERIFY(!watched || !watched->isOpen());

    // Pane ids are query values: "&" and "=" cannot add parameters.
    m_peer->on("GET", "/api/conversation",
               RelayPeerReply::bytes(200, "data: {\"type\":\"conversation-history\",\"turns\":[]}", "text/event-stream"));
    // The body has no event line and no final line break, so the type inside the JSON marks the
    // frame, and the last line is read at the end of the stream. An empty history is a valid
    // result. Without the optional arguments the query holds just paneId.
    QVERIFY(AsyncWait::wait(client().fetchConversationHistoryTurnsSnapshot(QStringLiteral("a&daemonId=1"))).isEmpty());
    QCOMPARE(m_peer->requests().last().encodedQuery, QByteArray("paneId=a%26daemonId%3D1"));
}

void RelayInboxEndpointsTest::historyFailures()
{
    m_peer->on("GET", "/api/conversation", RelayPeerReply::json(404, {{"error", "not_found"}}));
    RelayError e = relayErrorOf(client().fetchConversationHistoryTurnsSnapshot(QStringLiteral("%1")));
    QCOMPARE(e.status(), 404);
    // The text is fixed here too: the status is the relay's, but its "not_found" shows up neither
    // as message nor as reason.
    QCOMPARE(e.message(), QStringLiteral("conversation snapshot fetch failed"));
    QVERIFY(!e.reason());

    // The event name matches but no data line follows, so this is no history frame. The reply was
    // a 200, so the error has status -1 and its own text.
    m_peer->on("GET", "/api/conversation",
               RelayPeerReply::bytes(200, "event: conversation-history\n\n", "text/event-stream"));
    e = relayErrorOf(client().fetchConversationHistoryTurnsSnapshot(QStringLiteral("%1")));
    QCOMPARE(e.status(), -1);
    QCOMPARE(e.message(), QStringLiteral("conversation stream closed before a history frame arrived"));
}

VORLIX_TEST_MAIN_CORE(RelayInboxEndpointsTest)
#include "RelayInboxEndpointsTest.moc"
