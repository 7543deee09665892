/*
 * Checks the client's device, computer, port and tunnel calls against a local HTTP peer, looking
 * at both directions: what goes out (path, query, JSON body) and how replies are read. A test
 * registers canned replies on the peer, runs a call to completion through AsyncWait, then compares
 * the decoded value, the thrown error or the last recorded request. The peer is rebuilt around
 * each test, so routes and the request log never carry over. The clients here use a fixed token.
 */
#include "support/AsyncWait.h"
#include "RelayTestSupport.h"
#include "support/TestMain.h"

#include <RelayClientCore/InMemoryRelayDeviceIDStore.h>
#include <RelayClientCore/InMemoryRelayUserTokenStore.h>
#include <RelayClientCore/RelayClient.h>
#include <relay/RelayPeer.h>

#include <DeviceApprovalCore/DeviceApprovalActionClassifier.h>

#include <nlohmann/json.hpp>

namespace {

// One complete entry in the shape the decoder accepts. It is served as raw text and also parsed as
// the template for the altered replies, so dropping a field here would change several expectations
// at once.
const char *kPending = R"({"pending":[{"requestId":"r1","deviceId":"d1","fingerprint":"f","platform":"ios",
    "deviceName":"Phone","appVersion":"1.0","requestedAt":500,"ip":"1.2.3.4","ipLocation":"Here",
    "priorStatus":"first_seen","requestCount":1}]})";

}  // namespace

// Device approvals, the account's Macs, their ports, and tunnels.
class RelayMachineEndpointsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void pendingApprovals();
    void approveDenyAndConflict();
    void devicesAndRevoke();
    void revokeKeepsTheIdInOneSegment();
    void macs();
    void ports();
    void tunnels();

private:
    // Builds a new client with its own token and device stores on each call, so nothing but the
    // peer links two calls in a test. It needs init() to have run, since it reads the peer's base
    // URL.
    RelayClient client() const
    {
        return RelayClient(m_peer->baseUrl(), RelayClient::Credential::withToken(QStringLiteral("tok")), nullptr,
                           std::make_shared<InMemoryRelayUserTokenStore>(),
                           std::make_shared<InMemoryRelayDeviceIDStore>(QStringLiteral("device-1")));
    }
    std::unique_ptr<RelayPeer> m_peer;
};

void RelayMachineEndpointsTest::init()
{
    m_peer = std::make_unique<RelayPeer>();
    QVERIFY(m_peer->start());
}

void RelayMachineEndpointsTest::cleanup() { m_peer.reset(); }

void RelayMachineEndpointsTest::pendingApprovals()
{
    // A request whose prior status is not known here is left out, and only it.
    nlohmann::json mixed = nlohmann::json::parse(kPending);
    nlohmann::json unknown = mixed["pending"][0];
    unknown["requestId"] = "r0";
    unknown["priorStatus"] = "denied";
    mixed["pending"].insert(mixed["pending"].begin(), unknown);
    // Copied after the insertion, so element 0 is the "r0" entry. A number where text belongs is
    // treated differently from an unfamiliar text: it fails the whole reply instead of dropping
    // one entry.
    nlohmann::json wrongType = mixed;
    wrongType["pending"][0]["priorStatus"] = 3;
    // The five replies are used up in order by the five fetches below, so adding or moving a fetch
    // shifts what the later ones receive.
    m_peer->onSequence("GET", "/api/devices/pending",
                       {RelayPeerReply::jsonText(200, kPending), RelayPeerReply::json(200, {{"pending", nlohmann::json::array()}}),
                        RelayPeerReply::json(200, nlohmann::json::object()), RelayPeerReply::json(200, mixed),
                        RelayPeerReply::json(200, wrongType)});
    const auto pending = AsyncWait::wait(client().fetchPendingDeviceApprovals());
    QCOMPARE(pending.size(), 1);
    QCOMPARE(pending.first().requestId, QStringLiteral("r1"));
    QVERIFY(AsyncWait::wait(client().fetchPendingDeviceApprovals()).isEmpty());
    // The third reply is an empty object. A missing "pending" key is an error, while a present but
    // empty array is a valid empty list.
    QVERIFY_THROWS_EXCEPTION(RelayDecodingError, AsyncWait::wait(client().fetchPendingDeviceApprovals()));
    const auto known = AsyncWait::wait(client().fetchPendingDeviceApprovals());
    QCOMPARE(known.size(), 1);
    QCOMPARE(known.first().requestId, QStringLiteral("r1"));
    QVERIFY_THROWS_EXCEPTION(RelayDecodingError, AsyncWait::wait(client().fetchPendingDeviceApprovals()));
}

void RelayMachineEndpointsTest::approveDenyAndConflict()
{
    m_peer->on("POST", "/api/devices/approve", RelayPeerReply::json(200, {{"ok", true}}));
    m_peer->on("POST", "/api/devices/deny", RelayPeerReply::json(409, {{"error", "already_resolved"}}));
    // The id travels in the JSON body, so its slash needs no escaping and the path stays fixed.
    AsyncWait::wait(client().approveDeviceRequest(QStringLiteral("r/1")));
    QCOMPARE(m_peer->requests().last().encodedPath, QByteArray("/api/devices/approve"));
    QVERIFY(m_peer->requests().last().json() == nlohmann::json({{"requestId", "r/1"}}));

    const RelayError e = relayErrorOf(client().denyDeviceRequest(QStringLiteral("r1")));
    QCOMPARE(e.status(), 409);
    QVERIFY(m_peer->requests().last().json() == nlohmann::json({{"requestId", "r1"}}));
    // The classifier needs both the status and the server's error text; 409 with
    // "already_resolved" means someone has answered the request before, which is a result of its
    // own.
    QVERIFY(DeviceApprovalActionClassifier::classify(e.status(), e.message()) == DeviceApprovalActionResult::alreadyHandled());
}

void RelayMachineEndpointsTest::devicesAndRevoke()
{
    m_peer->on("GET", "/api/devices", RelayPeerReply::json(200, nlohmann::json::parse(R"({"devices":[{"deviceId":"d1",
        "fingerprint":"f","platform":"linux","deviceName":"Box","appVersion":"2","status":"approved","lastIp":"x",
        "requestCount":2}]})")));
    m_peer->on("POST", "/api/devices/dev_1-A/revoke", RelayPeerReply::json(200, {{"ok", true}}));
    const auto devices = AsyncWait::wait(client().fetchUserDevices());
    QCOMPARE(devices.size(), 1);
    QVERIFY(devices.first().isApproved());
    AsyncWait::wait(client().revokeDevice(QStringLiteral("dev_1-A")));
    // Revoking has nothing to say in its body, yet an empty JSON object is sent and not an empty
    // body.
    QCOMPARE(m_peer->requests().last().body, QByteArray("{}"));

    m_peer->on("POST", "/api/devices/unknown/revoke", RelayPeerReply::json(404, {{"error", "device_not_found"}}));
    const RelayError e = relayErrorOf(client().revokeDevice(QStringLiteral("unknown")));
    QCOMPARE(e.status(), 404);
    QCOMPARE(e.message(), QStringLiteral("device_not_found"));
}

void RelayMachineEndpointsTest::revokeKeepsTheIdInOneSegment()
{
    // The id is chosen by the asking device: it must not turn "Revoke" into a
    // request to another endpoint.
    m_peer->on("POST", "/api/*", RelayPeerReply::json(200, {{"ok", true}}));
    // The wildcard route answers wherever the request lands, so the call succeeds either way and
    // only the recorded path tells. Each slash becomes %2F and the dots stay as they are.
    AsyncWait::wait(client().revokeDevice(QStringLiteral("x/../../daemons/replace")));
    QCOMPARE(m_peer->requests().last().encodedPath, QByteArray("/api/devices/x%2F..%2F..%2Fdaemons%2Freplace/revoke"));
    // Unescaped, "?" would begin a query and "#" a fragment, and "%" would read as the start of an
    // escape. They become %3F, %23 and %25.
    AsyncWait::wait(client().revokeDevice(QStringLiteral("a?b#c%d")));
    QCOMPARE(m_peer->requests().last().encodedPath, QByteArray("/api/devices/a%3Fb%23c%25d/revoke"));
    QVERIFY(!m_peer->requests().last().hasQuery);
    // Escaping cannot help with "..", as dots are legal in a path. The id is refused before
    // anything is sent, which the unchanged request count proves.
    const int before = m_peer->requests().size();
    QCOMPARE(relayErrorOf(client().revokeDevice(QStringLiteral(".."))).message(), QStringLiteral("invalid path segment"));
    QCOMPARE(m_peer->requests().size(), before);
}

void RelayMachineEndpointsTest::macs()
{
    m_peer->onSequence("GET", "/api/daemons",
                       {RelayPeerReply::json(200, nlohmann::json::parse(R"([{"id":7},{"id":"8","machineName":"Air","connected":"true"}])")),
                        RelayPeerReply::json(200, {{"daemons", nlohmann::json::array()}}),
                        RelayPeerReply::json(401, {{"error", "unauthorized"}})});
    // Fields are read leniently one by one: a missing name gives "Computer #7", the text id "8"
    // reads as 0, and the text "true" does not count as connected. Neither entry is dropped.
    const auto macs = AsyncWait::wait(client().fetchDaemons());
    QCOMPARE(macs.size(), 2);
    QCOMPARE(macs[0].displayName(), QStringLiteral("Computer #7"));
    QCOMPARE(macs[1].id, 0);
    QCOMPARE(macs[1].displayName(), QStringLiteral("Air"));
    QVERIFY(!macs[1].connected);
    // The list must be the top-level array; the same list wrapped in an object is refused.
    QVERIFY_THROWS_EXCEPTION(RelayDecodingError, AsyncWait::wait(client().fetchDaemons()));
    QCOMPARE(relayErrorOf(client().fetchDaemons()).status(), 401);
}

void RelayMachineEndpointsTest::ports()
{
    m_peer->on("GET", "/api/daemons/12/ports", RelayPeerReply::json(200, nlohmann::json::parse(
        R"({"lanIp":"192.168.1.5","ports":[{"port":3000,"process":"node","bindAddr":"0.0.0.0","reachable":true,"origin":"discovered"}]})")));
    m_peer->on("POST", "/api/daemons/12/pin-port", RelayPeerReply::json(200, {{"ok", true}}));
    m_peer->on("GET", "/api/daemons/13/ports", RelayPeerReply::json(200, nlohmann::json::parse(
        R"({"ports":[{"port":3000,"process":"node","bindAddr":"0.0.0.0","reachable":true,"origin":"found"}]})")));
    const DaemonPortsResponse report = AsyncWait::wait(client().fetchDaemonPorts(12));
    QCOMPARE(*report.lanIp, QStringLiteral("192.168.1.5"));
    QCOMPARE(report.ports.first().origin, PortOrigin::Discovered);
    AsyncWait::wait(client().pinLocalServerPort(12, 3000, QStringLiteral("web")));
    QVERIFY(m_peer->requests().last().json() == nlohmann::json({{"port", 3000}, {"label", "web"}}));
    // An unfamiliar origin such as "found" fails the whole report, unlike an unfamiliar prior
    // status, which only drops its own approval entry.
    QVERIFY_THROWS_EXCEPTION(RelayDecodingError, AsyncWait::wait(client().fetchDaemonPorts(13)));

    // A Mac whose id did not read (0) is never addressed.
    const int before = m_peer->requests().size();
    // Status -1 marks an error raised by the client itself, with no HTTP reply behind it.
    QCOMPARE(relayErrorOf(client().fetchDaemonPorts(0)).status(), -1);
    QCOMPARE(relayErrorOf(client().pinLocalServerPort(0, 1, QStringLiteral("x"))).status(), -1);
    QCOMPARE(m_peer->requests().size(), before);
}

void RelayMachineEndpointsTest::tunnels()
{
    m_peer->on("POST", "/api/tunnels", RelayPeerReply::json(200, {{"slug", "ab"}, {"url", "https://ab.example"}}));
    m_peer->on("GET", "/api/tunnels", RelayPeerReply::json(200, nlohmann::json::array({{{"slug", "ab"}, {"url", "u"}}})));
    m_peer->on("DELETE", "/api/tunnels/*", RelayPeerReply::empty(204));
    const TunnelEntry t = AsyncWait::wait(client().openTunnel(12, 5173));
    QVERIFY(m_peer->requests().last().json() == nlohmann::json({{"daemonId", 12}, {"localPort", 5173}}));
    // The reply held only slug and url. The missing fields stay empty; they are not filled in from
    // the 12 and 5173 that were asked for.
    QVERIFY(!t.daemonId && !t.localPort);
    QCOMPARE(t.openURL()->host(), QStringLiteral("ab.example"));
    QCOMPARE(AsyncWait::wait(client().listTunnels()).size(), 1);

    AsyncWait::wait(client().closeTunnel(QStringLiteral("ab")));
    QCOMPARE(m_peer->requests().last().encodedPath, QByteArray("/api/tunnels/ab"));
    // Unlike revoking, closing sends no body at all.
    QVERIFY(m_peer->requests().last().body.isEmpty());
    // Only a segment that is exactly ".." is refused. Here the dots are part of a longer id, so it
    // is sent with "/" and "?" escaped.
    AsyncWait::wait(client().closeTunnel(QStringLiteral("../daemons/1?x")));
    QCOMPARE(m_peer->requests().last().encodedPath, QByteArray("/api/tunnels/..%2Fdaemons%2F1%3Fx"));

    // Registering the same method and path again replaces the earlier reply. This one lacks the
    // url, without which a tunnel entry does not decode.
    m_peer->on("POST", "/api/tunnels", RelayPeerReply::json(200, {{"slug", "ab"}}));
    QVERIFY_THROWS_EXCEPTION(RelayDecodingError, AsyncWait::wait(client().openTunnel(12, 1)));
    m_peer->on("GET", "/api/tunnels", RelayPeerReply::json(200, nlohmann::json::object()));
    QVERIFY_THROWS_EXCEPTION(RelayDecodingError, AsyncWait::wait(client().listTunnels()));
    // The message is taken from "error"; the extra "status" field does not alter it.
    m_peer->on("POST", "/api/tunnels", RelayPeerReply::json(403, {{"error", "forbidden"}, {"status", "pending"}}));
    QCOMPARE(relayErrorOf(client().openTunnel(12, 1)).message(), QStringLiteral("forbidden"));
}

VORLIX_TEST_MAIN_CORE(RelayMachineEndpointsTest)
#include "RelayMachineEndpointsTest.moc"
