/*
 * Checks how RelayClient turns board calls into requests and replies into values or errors, for
 * tasks, routing rules, agent teams and plain terminals. A test registers replies on a RelayPeer,
 * waits for a client call, then looks at the last recorded request for its path, query and body.
 * Clients are built anew on in-memory stores, so the peer is the main thing a test's calls have in
 * common. A failed call throws RelayError, with the HTTP status or -1 when nothing was sent, and
 * an answer of the wrong shape throws RelayDecodingError.
 */
#include "support/AsyncWait.h"
#include "RelayTestSupport.h"
#include "support/TestMain.h"

#include <RelayClientCore/InMemoryRelayDeviceIDStore.h>
#include <RelayClientCore/InMemoryRelayUserTokenStore.h>
#include <RelayClientCore/RelayClient.h>
#include <relay/RelayPeer.h>

#include <nlohmann/json.hpp>

// Tasks, routing rules, and another Mac's agent teams.
class RelayBoardEndpointsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void taskFeedAndTruncation();
    void feedsAskedTogetherShareOneRequest();
    void taskDetailAndEvents();
    void taskChanges();
    void taskIdsAreOneSegment();
    void imagePathsStayUnderTheTasks_data();
    void imagePathsStayUnderTheTasks();
    void taskFailures();
    void routingFetchAndStore();
    void routingStoreIsSentOnce();
    void routingRefusesUnreadableAgents();
    void teamRequests();
    void teamFailureSentences_data();
    void teamFailureSentences();
    void sessionBoard();
    void plainTerminal();

private:
    // Signs in with the token "tok" unless a test passes another credential. The stores are new on
    // each call, so no token or device state carries over from one client to the next through
    // them.
    RelayClient client(RelayClient::Credential credential = RelayClient::Credential::withToken(QStringLiteral("tok"))) const
    {
        return RelayClient(m_peer->baseUrl(), credential, nullptr,
                           std::make_shared<InMemoryRelayUserTokenStore>(QStringLiteral("stored")),
                           std::make_shared<InMemoryRelayDeviceIDStore>(QStringLiteral("device-1")));
    }
    // Made in init() and dropped in cleanup(), so request counts start at zero in each test.
    std::unique_ptr<RelayPeer> m_peer;
};

void RelayBoardEndpointsTest::init()
{
    m_peer = std::make_unique<RelayPeer>();
    QVERIFY(m_peer->start());
}

void RelayBoardEndpointsTest::cleanup() { m_peer.reset(); }

void RelayBoardEndpointsTest::taskFeedAndTruncation()
{
    // One client is kept for the whole test because lastTasksFeedTruncated() is read from it after
    // each fetch.
    const RelayClient c = client();
    m_peer->onSequence("GET", "/api/tasks",
                       {RelayPeerReply::json(200, nlohmann::json::parse(R"({"tasks":[{"id":"a"},{"title":"t"}],
                            "meta":{"total":90,"limit":50,"truncated":true}})")),
                        RelayPeerReply::json(200, nlohmann::json::parse(R"({"tasks":[],"meta":{"total":1,"truncated":true}})")),
                        RelayPeerReply::json(200, nlohmann::json::parse(R"({"tasks":[{"id":"a"}]})"))});
    const auto tasks = AsyncWait::wait(c.fetchTasks());
    // The second item has no id and still counts, so an incomplete task does not fail the feed.
    QCOMPARE(tasks.size(), 2);
    // Without arguments the fetch asks for active demands only.
    QCOMPARE(m_peer->requests().last().encodedQuery, QByteArray("scope=active&type=demand"));
    QVERIFY(c.lastTasksFeedTruncated());
    // A meta without "limit" fails the feed and leaves the marker as it was.
    QVERIFY_THROWS_EXCEPTION(RelayDecodingError, AsyncWait::wait(c.fetchTasks()));
    QVERIFY(c.lastTasksFeedTruncated());
    // The third reply has no meta at all. Unlike a meta that lacks its limit, that is a valid
    // answer, and it means the feed is complete, so the marker is cleared.
    AsyncWait::wait(c.fetchTasks());
    QVERIFY(!c.lastTasksFeedTruncated());
}

// Two callers asking for the same feed at the same moment (the board page's
// sign-in and its board) share one request; another credential asks anew.
void RelayBoardEndpointsTest::feedsAskedTogetherShareOneRequest()
{
    m_peer->on("GET", "/api/tasks", RelayPeerReply::json(200, nlohmann::json::parse(R"({"tasks":[{"id":"a"}]})")));
    // startTask() does not wait, so the three fetches overlap. Each comes from its own client
    // object, which shows that the sharing reaches across instances.
    const auto first = startTask(client().fetchTasks());
    const auto second = startTask(client().fetchTasks());
    const auto other = startTask(client(RelayClient::Credential::withToken(QStringLiteral("other"))).fetchTasks());
    QVERIFY(waitForTask(first) && waitForTask(second) && waitForTask(other));
    QCOMPARE(first->value->size(), 1);
    QCOMPARE(second->value->size(), 1);
    QCOMPARE(other->value->size(), 1);
    // Two requests for three callers: one shared by the first two, and one for the token "other".
    QCOMPARE(m_peer->count("GET", "/api/tasks"), 2);
    // Once it has ended, the next caller asks again.
    AsyncWait::wait(client().fetchTasks());
    QCOMPARE(m_peer->count("GET", "/api/tasks"), 3);
}

void RelayBoardEndpointsTest::taskDetailAndEvents()
{
    // The replies are, in turn, a wrapped list, a bare list, an object without tasks and text that
    // is not JSON.
    m_peer->onSequence("GET", "/api/tasks/t1",
                       {RelayPeerReply::json(200, nlohmann::json::parse(R"({"tasks":[{"id":"t1"},{"id":"c1","parentId":"t1"}]})")),
                        RelayPeerReply::json(200, nlohmann::json::parse(R"([{"id":"t1"}])")),
                        RelayPeerReply::json(200, nlohmann::json::object()),
                        RelayPeerReply::bytes(200, "not json")});
    QCOMPARE(AsyncWait::wait(client().fetchTaskDetail(QStringLiteral("t1"))).size(), 2);
    QCOMPARE(m_peer->requests().last().encodedQuery, QByteArray("include=children"));
    QCOMPARE(AsyncWait::wait(client().fetchTaskDetail(QStringLiteral("t1"))).size(), 1);
    // Both unusable answers give an empty list instead of an error. The task feed is stricter and
    // throws RelayDecodingError on a body it cannot read.
    QVERIFY(AsyncWait::wait(client().fetchTaskDetail(QStringLiteral("t1"))).isEmpty());
    QVERIFY(AsyncWait::wait(client().fetchTaskDetail(QStringLiteral("t1"))).isEmpty());

    m_peer->on("GET", "/api/tasks/t1/events",
               RelayPeerReply::json(200, nlohmann::json::parse(R"({"events":[{"id":"e","eventType":"created"}]})")));
    const auto events = AsyncWait::wait(client().fetchTaskEvents(QStringLiteral("t1")));
    QCOMPARE(events.size(), 1);
    QCOMPARE(events.first().type, RelayTaskEventType::Created);
}

void RelayBoardEndpointsTest::taskChanges()
{
    // The created task comes back as a bare object with status 201, so success is not tied to 200.
    m_peer->on("POST", "/api/tasks", RelayPeerReply::json(201, {{"id", "n1"}, {"title", "Fix"}, {"status", "new"}}));
    // This body is not JSON, which shows that the changes below go by the status and do not decode
    // the answer.
    m_peer->on("PATCH", "/api/tasks/t1", RelayPeerReply::bytes(200, "ignored"));
    m_peer->on("DELETE", "/api/tasks/t1", RelayPeerReply::empty(204));
    m_peer->on("GET", "/api/tasks/t1/images/1.png", RelayPeerReply::bytes(200, "\x89PNG", "image/png"));

    // An empty priority is sent as "". Leaving the argument out, as the next call does, drops the
    // key.
    const RelayTaskItem created = AsyncWait::wait(client().createTask(QStringLiteral("Fix"), QStringLiteral("core"), QString()));
    QCOMPARE(created.id, QStringLiteral("n1"));
    QVERIFY(m_peer->requests().last().json() == nlohmann::json({{"title", "Fix"}, {"agentTeam", "core"}, {"priority", ""}}));
    AsyncWait::wait(client().createTask(QStringLiteral("Fix"), QStringLiteral("core")));
    QVERIFY(!m_peer->requests().last().json().contains("priority"));

    AsyncWait::wait(client().verifyTask(QStringLiteral("t1")));
    QVERIFY(m_peer->requests().last().json() == nlohmann::json({{"action", "verify"}}));
    AsyncWait::wait(client().advanceTaskStatus(QStringLiteral("t1"), QStringLiteral("worker_done")));
    QVERIFY(m_peer->requests().last().json() == nlohmann::json({{"status", "worker_done"}}));
    // A note of nothing but white space is left out of the body. The next call shows that a real
    // note is trimmed, from "  redo it\\n" to "redo it", and that images keep their order.
    AsyncWait::wait(client().reopenTask(QStringLiteral("t1"), QStringLiteral(" \n ")));
    QVERIFY(m_peer->requests().last().json() == nlohmann::json({{"action", "reopen"}}));
    AsyncWait::wait(client().reopenTask(QStringLiteral("t1"), QStringLiteral("  redo it\n"),
                                        {{QStringLiteral("AAA="), QStringLiteral("png")}, {QStringLiteral("BBB="), QStringLiteral("jpg")}}));
    QVERIFY(m_peer->requests().last().json() == nlohmann::json::parse(
        R"({"action":"reopen","note":"redo it","images":[{"base64":"AAA=","ext":"png"},{"base64":"BBB=","ext":"jpg"}]})"));
    AsyncWait::wait(client().deleteTask(QStringLiteral("t1")));
    QCOMPARE(m_peer->requests().last().method, QByteArray("DELETE"));
    // The path from the relay is resolved against the base URL, and the bytes come back undecoded.
    QCOMPARE(AsyncWait::wait(client().fetchImageData(QStringLiteral("t1"), QStringLiteral("/api/tasks/t1/images/1.png"))), QByteArray("\x89PNG"));
}

// A task id fills exactly one path segment, whatever characters it holds.
void RelayBoardEndpointsTest::taskIdsAreOneSegment()
{
    // The wildcards answer any method and any path under /api/, so a wrongly built path would
    // still get a reply and show up in the comparison below.
    m_peer->on("*", "/api/*", RelayPeerReply::json(200, {{"events", nlohmann::json::array()}}));
    AsyncWait::wait(client().fetchTaskEvents(QStringLiteral("x?y/../z")));
    // The question mark becomes %3F and the slashes %2F. The dots stay, but they are harmless in
    // the middle of a segment, since no bare slash sets them apart.
    QCOMPARE(m_peer->requests().last().encodedPath, QByteArray("/api/tasks/x%3Fy%2F..%2Fz/events"));
    QVERIFY(!m_peer->requests().last().hasQuery);
    AsyncWait::wait(client().deleteTask(QStringLiteral("a/b")));
    QCOMPARE(m_peer->requests().last().encodedPath, QByteArray("/api/tasks/a%2Fb"));

    const int before = m_peer->requests().size();
    // An id that is ".." as a whole cannot be helped by escaping, as dots are not escaped, so the
    // call fails before a request is made.
    QCOMPARE(relayErrorOf(client().verifyTask(QStringLiteral(".."))).message(), QStringLiteral("invalid path segment"));
    QCOMPARE(relayErrorOf(client().fetchImageData(QStringLiteral("h1"), QStringLiteral("/api/tasks/../devices"))).status(), -1);
    QCOMPARE(relayErrorOf(client().fetchImageData(QStringLiteral("h1"), QStringLiteral("api/x.png"))).status(), -1);
    // The three refusals must leave the count as it was, which ties status -1 to nothing having
    // been sent.
    QCOMPARE(m_peer->requests().size(), before);
}

// An image path the relay hands out for a task is fetched with the account's
// bearer only while the URL as it goes out stays under that task's own images
// folder: escaped dot segments, which the network layer decodes and resolves,
// never climb out, and another task's paths are not this task's images.
void RelayBoardEndpointsTest::imagePathsStayUnderTheTasks_data()
{
    // The test fetches each path as an image of task h1, so "sent" is true only for files below
    // /api/tasks/h1/images/.
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("sent");
    QTest::newRow("an image of a task") << "/api/tasks/h1/images/1.png" << true;
    QTest::newRow("an image with a query") << "/api/tasks/h1/images/1.png?v=2" << true;
    // Decoded and resolved, this becomes /api/tasks/auth/me, although as text it begins with the
    // images folder of h1. A plain prefix check on the raw path would let it through.
    QTest::newRow("escaped dot segments") << "/api/tasks/h1/images/%2e%2e/%2e%2e/auth/me" << false;
    QTest::newRow("escaped dot segments in capitals") << "/api/tasks/h1/images/%2E%2E/%2E%2E/devices" << false;
    QTest::newRow("a half-escaped dot segment") << "/api/tasks/h1/.%2e/x.png" << false;
    QTest::newRow("an escaped single dot") << "/api/tasks/%2e/x.png" << false;
    QTest::newRow("plain dot segments") << "/api/tasks/../devices" << false;
    // Escaped slashes and backslashes are refused as well, since decoding them would create new
    // segments.
    QTest::newRow("an escaped slash") << "/api/tasks/h1/..%2f..%2fdevices" << false;
    QTest::newRow("an escaped backslash") << "/api/tasks/h1/..%5c..%5cdevices" << false;
    QTest::newRow("another endpoint") << "/api/auth/me" << false;
    QTest::newRow("the tasks themselves") << "/api/tasks/" << false;
    QTest::newRow("a relative path") << "api/tasks/h1/images/1.png" << false;
    QTest::newRow("another task") << "/api/tasks/h2" << false;
    QTest::newRow("another task's image") << "/api/tasks/h2/images/1.png" << false;
    QTest::newRow("the task itself") << "/api/tasks/h1" << false;
    QTest::newRow("the task's events") << "/api/tasks/h1/events" << false;
    // The folder prefix matches here, but no file name follows it.
    QTest::newRow("the images folder itself") << "/api/tasks/h1/images/" << false;
    // The id must be compared together with the slash after it: "/api/tasks/h1" is a prefix of
    // "/api/tasks/h10", while "/api/tasks/h1/" is not.
    QTest::newRow("a task whose id starts the same") << "/api/tasks/h10/images/1.png" << false;
    // The two dot segments climb from images to h1 and then to tasks, so the path ends as
    // /api/tasks/h2/images/1.png.
    QTest::newRow("over to another task's images") << "/api/tasks/h1/images/../../h2/images/1.png" << false;
    QTest::newRow("escaped over to another task") << "/api/tasks/h1/images/%2e%2e/%2e%2e/h2/images/1.png" << false;
}

void RelayBoardEndpointsTest::imagePathsStayUnderTheTasks()
{
    QFETCH(QString, path);
    QFETCH(bool, sent);
    // The peer would answer any GET under /api/ with an image. A path that slipped through would
    // therefore succeed and be counted, not fail for want of a reply.
    m_peer->on("GET", "/api/*", RelayPeerReply::bytes(200, "\x89PNG", "image/png"));
    if (sent) {
        QCOMPARE(AsyncWait::wait(client().fetchImageData(QStringLiteral("h1"), path)), QByteArray("\x89PNG"));
        QCOMPARE(m_peer->requests().size(), 1);
        // Checks the path as the peer received it, after the network layer has done its own
        // resolving.
        QVERIFY(m_peer->requests().last().encodedPath.startsWith("/api/tasks/h1/images/"));
        return;
    }
    QCOMPARE(relayErrorOf(client().fetchImageData(QStringLiteral("h1"), path)).status(), -1);
    QCOMPARE(m_peer->requests().size(), 0);
}

void RelayBoardEndpointsTest::taskFailures()
{
    // The "error" text becomes the message, while "reason" is kept apart as an optional value.
    m_peer->on("PATCH", "/api/tasks/t1", RelayPeerReply::json(409, {{"error", "bad_transition"}, {"reason", "verified"}}));
    const RelayError e = relayErrorOf(client().advanceTaskStatus(QStringLiteral("t1"), QStringLiteral("new")));
    QCOMPARE(e.status(), 409);
    QCOMPARE(e.message(), QStringLiteral("bad_transition"));
    QCOMPARE(*e.reason(), QStringLiteral("verified"));
    // One element that is not an object fails the whole feed, whereas an object with missing
    // fields is accepted in taskFeedAndTruncation.
    m_peer->on("GET", "/api/tasks", RelayPeerReply::json(200, nlohmann::json::parse(R"({"tasks":[1]})")));
    QVERIFY_THROWS_EXCEPTION(RelayDecodingError, AsyncWait::wait(client().fetchTasks()));
    m_peer->on("POST", "/api/tasks", RelayPeerReply::json(200, nlohmann::json::array()));
    QVERIFY_THROWS_EXCEPTION(RelayDecodingError, AsyncWait::wait(client().createTask(QStringLiteral("a"), QStringLiteral("b"))));
}

void RelayBoardEndpointsTest::routingFetchAndStore()
{
    m_peer->on("GET", "/api/routing-config", RelayPeerReply::json(200, {{"config", nlohmann::json::object()}}));
    // The handler sends the stored rules straight back, so comparing the result with what was put
    // tests encoding and decoding in one step.
    m_peer->on("PUT", "/api/routing-config", [](const RelayPeerRequest &request) {
        return RelayPeerReply::json(200, {{"config", request.json()}});
    });
    RoutingConfig c = AsyncWait::wait(client().fetchRoutingConfig(QStringLiteral("*")));
    QCOMPARE(m_peer->requests().last().encodedQuery, QByteArray("project=*"));
    // The reply names no project, so the value comes from the one that was asked for.
    QCOMPARE(c.project, QStringLiteral("*"));
    QVERIFY(c.agents.isEmpty());

    // A project name cannot add query parameters (it would address the account-wide rules).
    AsyncWait::wait(client().fetchRoutingConfig(QStringLiteral("my app&project=*")));
    // The space becomes %20, "&" becomes %26 and "=" becomes %3D, so the peer sees a single
    // parameter and decodes it back to the full name.
    QCOMPARE(m_peer->requests().last().encodedQuery, QByteArray("project=my%20app%26project%3D*"));
    QCOMPARE(m_peer->requests().last().queryValue(QStringLiteral("project")), QStringLiteral("my app&project=*"));

    RoutingConfig edited = RoutingConfig::defaults(QStringLiteral("web"));
    // An unset flag has to be left out of the body and come back unset, or the comparison with the
    // echoed rules fails.
    edited.capabilityFitEnabled.reset();
    // An agent name outside the usual ones must survive the round trip, since the agents are kept
    // under free-form names.
    edited.agents[QStringLiteral("mystery")] = {3, RoutingDifficulty::Light, true};
    const RoutingConfig stored = AsyncWait::wait(client().putRoutingConfig(edited));
    QCOMPARE(stored, edited);
    const auto body = m_peer->requests().last().json();
    QVERIFY(!body.contains("capabilityFitEnabled"));
    QCOMPARE(body["agents"]["mystery"]["maxDifficulty"].get<std::string>(), std::string("light"));

    // Registering a route again replaces its earlier reply, which the tests here use to change an
    // answer midway.
    m_peer->on("GET", "/api/routing-config", RelayPeerReply::json(200, {{"config", "x"}}));
    QVERIFY_THROWS_EXCEPTION(RelayDecodingError, AsyncWait::wait(client().fetchRoutingConfig(QStringLiteral("p"))));
    m_peer->on("GET", "/api/routing-config", RelayPeerReply::json(500, {{"error", "down"}}));
    QCOMPARE(relayErrorOf(client().fetchRoutingConfig(QStringLiteral("p"))).message(), QStringLiteral("down"));
}

void RelayBoardEndpointsTest::routingStoreIsSentOnce()
{
    // An unapproved device: the read re-enrols and resends, the store does not.
    const nlohmann::json refusal = {{"error", "device_not_approved"}};
    m_peer->on("PUT", "/api/routing-config", RelayPeerReply::json(403, refusal));
    const RelayError e = relayErrorOf(client(RelayClient::Credential::keychain()).putRoutingConfig(RoutingConfig::defaults(QStringLiteral("p"))));
    QCOMPARE(e.status(), 403);
    QCOMPARE(e.message(), QStringLiteral("device_not_approved"));
    // Both counts matter: a second PUT would be a resend, and an enrolment would mean that the
    // refusal had started a recovery.
    QCOMPARE(m_peer->count("PUT", "/api/routing-config"), 1);
    QCOMPARE(m_peer->count("POST", "/api/devices/enroll"), 0);
}

// An agent entry that is not an object, here the 7 for codex, does not fail the fetch but marks
// the rules as unreadable. Storing such rules is refused with status -1 and no request, so a
// partly read set is not written back.
void RelayBoardEndpointsTest::routingRefusesUnreadableAgents()
{
    m_peer->on("GET", "/api/routing-config",
               RelayPeerReply::json(200, nlohmann::json::parse(R"({"config":{"project":"p","agents":{"claude":{"weight":5},"codex":7}}})")));
    const RoutingConfig c = AsyncWait::wait(client().fetchRoutingConfig(QStringLiteral("p")));
    QVERIFY(c.agentsUnreadable);
    const RelayError e = relayErrorOf(client().putRoutingConfig(c));
    QCOMPARE(e.status(), -1);
    QCOMPARE(m_peer->count("PUT", "/api/routing-config"), 0);
}

void RelayBoardEndpointsTest::teamRequests()
{
    m_peer->on("POST", "/api/crew/*", RelayPeerReply::json(200, {{"ok", true}, {"crewId", "c1"}, {"panes", {"%1", "%2"}}}));
    m_peer->on("POST", "/api/agent-group/*", RelayPeerReply::json(200, {{"ok", false}, {"error", "no room"}}));
    m_peer->on("POST", "/api/window/kill", RelayPeerReply::json(200, {{"ok", true}}));
    m_peer->on("PUT", "/api/account/prefs", RelayPeerReply::json(200, {{"ok", true}}));

    // With no daemon and an empty task, both keys are missing from the body. That differs from
    // createTask(), which sends an empty priority.
    CrewCreateResult r = AsyncWait::wait(client().createCrew(std::nullopt, QStringLiteral("web"), 2, QStringLiteral("opus"),
                                                              QString(), QStringLiteral("claude")));
    QCOMPARE(*r.crewId, QStringLiteral("c1"));
    QVERIFY(m_peer->requests().last().json() == nlohmann::json({{"project", "web"}, {"size", 2}, {"model", "opus"}, {"agent", "claude"}}));
    QCOMPARE(m_peer->requests().last().header("Content-Type"), QByteArray("application/json"));
    AsyncWait::wait(client().createCrew(9, QStringLiteral("web"), 1, QStringLiteral("m"), QStringLiteral("do it"), QStringLiteral("codex")));
    QCOMPARE(m_peer->requests().last().json()["task"].get<std::string>(), std::string("do it"));
    QCOMPARE(m_peer->requests().last().json()["daemonId"].get<int64_t>(), 9);
    AsyncWait::wait(client().addCrewWorkers(std::nullopt, QStringLiteral("c1"), 3));
    QVERIFY(m_peer->requests().last().json() == nlohmann::json({{"crewId", "c1"}, {"count", 3}}));
    AsyncWait::wait(client().renameCrew(9, QStringLiteral("c1"), QStringLiteral("Team")));
    QCOMPARE(m_peer->requests().last().encodedPath, QByteArray("/api/crew/rename"));

    // "ok": false is data, not a failure.
    r = AsyncWait::wait(client().createAgentGroup(9, 2, QStringLiteral("claude"), QString()));
    QVERIFY(!r.ok);
    QCOMPARE(*r.error, QStringLiteral("no room"));
    QVERIFY(m_peer->requests().last().json() == nlohmann::json({{"daemonId", 9}, {"count", 2}, {"model", "claude"}}));
    // The next two calls pass if they do not throw. Only the body of the close request is
    // compared.
    AsyncWait::wait(client().addToAgentGroup(9, QStringLiteral("@3"), QStringLiteral("codex"), 1));
    AsyncWait::wait(client().renameAgentGroup(9, QStringLiteral("%4"), QStringLiteral("UI")));
    AsyncWait::wait(client().closeAgentGroup(9, QStringLiteral("%4")));
    QVERIFY(m_peer->requests().last().json() == nlohmann::json({{"daemonId", 9}, {"paneId", "%4"}}));

    AsyncWait::wait(client().putAgentRoot(QStringLiteral("/home/u/code")));
    QVERIFY(m_peer->requests().last().json() == nlohmann::json({{"agentRoot", "/home/u/code"}}));

    // No token: sent without authorisation; the 401 reads as the sign-in sentence.
    m_peer->on("POST", "/api/crew/create", RelayPeerReply::json(401, {{"error", "unauthorized"}}));
    // The keychain credential with an empty token store leaves the client without a bearer, and
    // the request goes out all the same.
    RelayClient anonymous(m_peer->baseUrl(), RelayClient::Credential::keychain(), nullptr,
                          std::make_shared<InMemoryRelayUserTokenStore>(), std::make_shared<InMemoryRelayDeviceIDStore>(QStringLiteral("d")));
    const RelayError e = relayErrorOf(anonymous.createCrew(std::nullopt, QStringLiteral("p"), 1, QStringLiteral("m"), std::nullopt, QStringLiteral("k")));
    QCOMPARE(e.status(), 401);
    // Only the beginning is compared here. The table of teamFailureSentences holds the full
    // sentence.
    QVERIFY(e.message().startsWith(QStringLiteral("Sign in or pair with your phone first")));
    QVERIFY(!m_peer->requests().last().hasHeader("Authorization"));
}

void RelayBoardEndpointsTest::teamFailureSentences_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    const QString tooOld = QStringLiteral("This relay doesn't support this feature yet \u2014 it may be running an older version. Try again after it updates.");
    // A 404 whose error is not_found, as plain text or as JSON, is read as a relay that lacks the
    // endpoint. Any other 404 error is shown as it stands.
    QTest::newRow("404 text") << 404 << QByteArray("not_found") << tooOld;
    QTest::newRow("404 json") << 404 << QByteArray(R"({"error":"not_found"})") << tooOld;
    QTest::newRow("404 other") << 404 << QByteArray(R"({"error":"no such crew"})") << QStringLiteral("no such crew");
    QTest::newRow("capability full") << 409 << QByteArray(R"({"error":"daemon_capability_required","machineName":"Studio","currentVersion":"1.1.200","requiredVersion":"1.1.230"})")
                                     << QStringLiteral("Update Vorlix on Studio to use this action (current 1.1.200, required 1.1.230).");
    // The error name alone selects this sentence, even with status 200. The missing fields fall
    // back to "this computer", "unknown" and version 1.1.227.
    QTest::newRow("capability bare") << 200 << QByteArray(R"({"error":"daemon_capability_required"})")
                                     << QStringLiteral("Update Vorlix on this computer to use this action (current unknown, required 1.1.227).");
    // For 401 and 504 the fixed sentence takes the place of the body's own error text.
    QTest::newRow("401 with error") << 401 << QByteArray(R"({"error":"x"})")
                                    << QStringLiteral("Sign in or pair with your phone first, then create a terminal \u2014 this button needs an authenticated Vorlix account.");
    QTest::newRow("504") << 504 << QByteArray(R"({"error":"x"})") << QStringLiteral("Timed out waiting for the daemon to respond.");
    QTest::newRow("500 text") << 500 << QByteArray("upstream broke") << QStringLiteral("upstream broke");
    // Bytes that are not valid UTF-8 cannot be shown, so the message falls back to the status.
    QTest::newRow("500 invalid utf8") << 500 << QByteArray("\xFF\xFE") << QStringLiteral("HTTP 500");
    // A machineName that is not a string spoils the reading of the whole object, so the raw body
    // becomes the message instead of "e".
    QTest::newRow("mistyped key") << 500 << QByteArray(R"({"error":"e","machineName":3})") << QString::fromUtf8(R"({"error":"e","machineName":3})");
    // An empty error is still an error text, so the message is empty. The fallback "daemon
    // offline" for 502 applies when there is no text at all.
    QTest::newRow("502 empty error") << 502 << QByteArray(R"({"error":""})") << QString();
    // A proxy's page is the message as it is (views show it as plain text).
    QTest::newRow("html page") << 500 << QByteArray("<html><body><h1>Bad</h1> gateway</body></html>")
                               << QStringLiteral("<html><body><h1>Bad</h1> gateway</body></html>");
}

void RelayBoardEndpointsTest::teamFailureSentences()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    // The function is static and works from the status and body alone, so no request is involved.
    QCOMPARE(RelayClient::crewErrorMessage(status, body), message);
}

void RelayBoardEndpointsTest::sessionBoard()
{
    // The second row has a null role and no context figure, and both are accepted as absent.
    m_peer->on("GET", "/api/sessions", RelayPeerReply::json(200, nlohmann::json::parse(
        R"({"board":[{"paneId":"%1","project":"web","crewId":"c","contextPct":0.5},{"paneId":"%2","project":"web","role":null}]})")));
    const auto rows = AsyncWait::wait(client().fetchCrewSessions(12));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(*rows[0].contextPct, 0.5);
    QCOMPARE(m_peer->requests().last().encodedQuery, QByteArray("daemonId=12"));

    // A row without a project fails the whole board, so project is required where role and
    // contextPct are not.
    m_peer->on("GET", "/api/sessions", RelayPeerReply::json(200, nlohmann::json::parse(R"({"board":[{"paneId":"%1"}]})")));
    QVERIFY_THROWS_EXCEPTION(RelayDecodingError, AsyncWait::wait(client().fetchCrewSessions(12)));
    m_peer->on("GET", "/api/sessions", RelayPeerReply::json(502, {{"error", "daemon unreachable"}}));
    const RelayError e = relayErrorOf(client().fetchCrewSessions(12));
    QCOMPARE(e.status(), 502);
    QCOMPARE(e.message(), QStringLiteral("daemon unreachable"));
    // Without an error text a 502 reads "daemon offline". The reply above had a text, and that
    // text was kept.
    QCOMPARE(RelayClient::crewFailureMessage(502, std::nullopt), QStringLiteral("daemon offline"));
}

void RelayBoardEndpointsTest::plainTerminal()
{
    // The four replies serve the four calls below in order: success, a refusal, a success without
    // a pane, and a proxy page.
    m_peer->onSequence("POST", "/api/spawn-agent",
                       {RelayPeerReply::json(200, {{"ok", true}, {"paneId", "%9"}}),
                        RelayPeerReply::json(200, {{"ok", false}, {"error", "tmux missing"}}),
                        RelayPeerReply::json(200, {{"ok", true}}),
                        RelayPeerReply::bytes(502, "<html>bad</html>")});
    QCOMPARE(AsyncWait::wait(client().spawnPlainTerminal(QStringLiteral("logs"), 4)), QStringLiteral("%9"));
    QVERIFY(m_peer->requests().last().json() == nlohmann::json({{"model", "shell"}, {"solo", true}, {"windowName", "logs"}, {"daemonId", 4}}));
    // An empty window name and a missing daemon are both left out, so only the two fixed keys
    // remain in the body.
    RelayError e = relayErrorOf(client().spawnPlainTerminal(QString(), std::nullopt));
    QVERIFY(m_peer->requests().last().json() == nlohmann::json({{"model", "shell"}, {"solo", true}}));
    // Here "ok": false becomes an error that carries status 200, while createAgentGroup() returns
    // the same answer as data.
    QCOMPARE(e.status(), 200);
    QCOMPARE(e.message(), QStringLiteral("tmux missing"));
    // An "ok" without a paneId counts as a failure too, because the caller needs the pane. With no
    // error text to show, the message is the status.
    e = relayErrorOf(client().spawnPlainTerminal(std::nullopt, std::nullopt));
    QCOMPARE(e.message(), QStringLiteral("HTTP 200"));
    e = relayErrorOf(client().spawnPlainTerminal(std::nullopt, std::nullopt));
    QCOMPARE(e.status(), 502);
    // The HTML page of a 502 is not used as the message here. The caller gets the short sentence
    // instead.
    QCOMPARE(e.message(), QStringLiteral("daemon offline"));
}

// As Q_OBJECT is used in a .cpp, the moc output is included after the class definition it depends
// on.
VORLIX_TEST_MAIN_CORE(RelayBoardEndpointsTest)
#include "RelayBoardEndpointsTest.moc"
