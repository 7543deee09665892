/*
 * Checks what the poller publishes about the relay: its latency, whether this Mac is connected and
 * when it was last seen, and which client talks to the account. Two loopback peers stand in for
 * relays, so a test can tell which one received a request. Every test starts signed out on a new
 * rig pointed at the first peer, scripts replies, runs a check and compares the published values
 * with the recorded requests. Presence takes two steps: whoami gives the daemon id, and the
 * account's list is then searched for it.
 */
#include "account/AccountTestSupport.h"
#include "support/TestTime.h"
#include "support/AsyncWait.h"
#include "support/SupervisorRig.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <Supervision/StatusPoller.h>

#include <Account/AccountSession.h>
#include <Account/RelayLatencyMonitor.h>
#include <Account/RelaySettings.h>
#include <RelayClientCore/RelayAuthTokenStore.h>
#include <RelayClientCore/RelayClient.h>
#include <relay/RelayPeer.h>

#include <nlohmann/json.hpp>

#include <QSignalSpy>
#include <QTest>

using namespace AccountTestSupport;

// Relay health, this Mac's presence among the account's Macs and the account
// client, against loopback relay peers.
class StatusPollerRelayHealthTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup() { m_rig.reset(); }
    void latency_data();
    void latency();
    void unreachableRelayIsAnError();
    void trailingSlashProbesOnePath();
    void promotionClearsLatencyThenMeasures();
    void presenceFromTheAccountsMacs();
    void presenceIsSpacedAndNeedsSignInAndDaemonId();
    void accountClientFollowsTheEndpoint();
    void relayDates_data();
    void relayDates();

private:
    // The rig already exists when a test signs in, so saving the token is not enough: the session
    // has to be refreshed to pick it up.
    void signIn(qint64 userId)
    {
        RelayAuthTokenStore::save(tokenFor(userId));
        m_rig->context.accountSession.refresh();
        QVERIFY(m_rig->context.accountSession.isSignedIn());
    }
    // The suffix is appended to the peer's address as it stands, which lets a test configure an
    // endpoint ending in a slash.
    void useRelay(const RelayPeer &peer, const QString &suffix = {})
    {
        QVERIFY(m_rig->context.relaySettings.applyCustomEndpoint(peer.baseUrl().toString() + suffix));
    }
    // Scripts both halves of a presence check. The daemonId given to whoami decides which entry of
    // the list counts as this Mac.
    void scriptDaemons(RelayPeer &peer, qint64 daemonId, const nlohmann::json &daemons)
    {
        peer.on("GET", "/api/daemons/whoami",
                RelayPeerReply::json(200, {{"user_id", 42}, {"daemon_id", daemonId}, {"revoked", false}}));
        peer.on("GET", "/api/daemons", RelayPeerReply::json(200, daemons));
    }
    static nlohmann::json mac(qint64 id, bool connected, const char *lastSeenAt)
    {
        return {{"id", id},           {"machineName", "box"}, {"lastSeenAt", lastSeenAt},
                {"connected", connected}, {"revoked", false},    {"daemonVersion", "1"}};
    }

    RelayPeer m_relay;
    RelayPeer m_other;
    std::unique_ptr<SupervisorRig> m_rig;
};

void StatusPollerRelayHealthTest::initTestCase()
{
    useBuiltInBases();
    QVERIFY(m_relay.start());
    QVERIFY(m_other.start());
    // Written once for the class, since each test may use the same daemon credential. Account
    // sign-in is what varies, through signIn().
    writeDotEnv("DAEMON_TOKEN=daemon-token-1\n");
}

void StatusPollerRelayHealthTest::init()
{
    for (RelayPeer *peer : {&m_relay, &m_other}) {
        peer->clearRoutes();
        peer->clearRequests();
    }
    // Cleared before the rig is built so that its session starts signed out, whatever the previous
    // test saved.
    RelayAuthTokenStore::clear();
    m_rig = std::make_unique<SupervisorRig>();
    useRelay(m_relay);
}

// Health here means that the relay answers, not that the path exists: 404 passes, while 500 and
// 503 count as errors.
void StatusPollerRelayHealthTest::latency_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("healthy");
    QTest::newRow("200") << 200 << true;
    QTest::newRow("404 still answers") << 404 << true;
    QTest::newRow("500") << 500 << false;
    QTest::newRow("503") << 503 << false;
}

void StatusPollerRelayHealthTest::latency()
{
    QFETCH(int, status);
    QFETCH(bool, healthy);
    m_relay.on("GET", "/api/health", RelayPeerReply::json(status, {{"ok", healthy}}));
    StatusPoller &poller = m_rig->poller;
    // The seeded 4000 ms makes both outcomes visible: a healthy reply must replace it with a
    // smaller value, and a failed one must remove it.
    poller.latencyMonitor()->apply(4000, false);  // a stale sample from before
    AsyncWait::wait(poller.relayHealth().checkLatency());
    QCOMPARE(m_relay.count("GET", "/api/health"), 1);
    // The health request must not carry a token, even though a daemon credential is stored.
    QVERIFY(!m_relay.requests("GET", "/api/health").first().hasHeader("Authorization"));
    QCOMPARE(poller.latencyMonitor()->hasError(), !healthy);
    QCOMPARE(poller.latencyMonitor()->latencyMs().has_value(), healthy);
    if (healthy)
        QVERIFY(*poller.latencyMonitor()->latencyMs() < 4000);
}

void StatusPollerRelayHealthTest::unreachableRelayIsAnError()
{
    QString base;
    {
        RelayPeer gone;
        QVERIFY(gone.start());
        base = gone.baseUrl().toString();
    }
    QVERIFY(m_rig->context.relaySettings.applyCustomEndpoint(base));
    StatusPoller &poller = m_rig->poller;
    AsyncWait::wait(poller.relayHealth().checkLatency());
    QVERIFY(poller.latencyMonitor()->hasError());
    QVERIFY(!poller.latencyMonitor()->latencyMs());
}

// A base ending in "/" joined to "/api/health" must not turn into "//api/health", so the test
// compares the encoded path and expects a single request.
void StatusPollerRelayHealthTest::trailingSlashProbesOnePath()
{
    useRelay(m_relay, QStringLiteral("/"));
    m_relay.on("GET", "/api/health", RelayPeerReply::json(200, {}));
    StatusPoller &poller = m_rig->poller;
    AsyncWait::wait(poller.relayHealth().checkLatency());
    QCOMPARE(m_relay.requests().size(), 1);
    QCOMPARE(m_relay.requests().first().encodedPath, QByteArray("/api/health"));
    QVERIFY(!poller.latencyMonitor()->hasError());
}

void StatusPollerRelayHealthTest::promotionClearsLatencyThenMeasures()
{
    // Holding the reply opens a gap between clearing the old 300 ms sample and storing the new
    // one, so the empty state can be observed.
    m_relay.hold("GET", "/api/health");
    StatusPoller &poller = m_rig->poller;
    poller.latencyMonitor()->apply(300, false);
    // The app connects the relay settings' promotion to relay health.
    Q_EMIT m_rig->context.relaySettings.relayPromoted(m_relay.baseUrl().toString());
    // Cleared at once, before the new sample arrives.
    QVERIFY(!poller.latencyMonitor()->latencyMs());
    QVERIFY(m_relay.waitForHeld(1));
    m_relay.heldExchanges().first()->reply(RelayPeerReply::json(200, {}));
    QVERIFY(TestWait::until([&] { return poller.latencyMonitor()->latencyMs().has_value(); }, TestTime::ms(10000)));
    QVERIFY(!poller.latencyMonitor()->hasError());
}

void StatusPollerRelayHealthTest::presenceFromTheAccountsMacs()
{
    signIn(42);
    // The two entries differ in both fields: id 3 is disconnected and a day older, id 7 is
    // connected. Picking the wrong one would leave the wait below unmet.
    scriptDaemons(m_relay, 7, nlohmann::json::array({mac(3, false, "2026-01-01T00:00:00Z"),
                                                     mac(7, true, "2026-01-02T03:04:05Z")}));
    StatusPoller &poller = m_rig->poller;
    QSignalSpy lastSeen(&poller, &StatusPoller::relayPhoneLastSeenAtChanged);
    poller.relayHealth().refreshPhonePresenceIfNeeded();
    QVERIFY(TestWait::until([&] { return poller.relayPhoneConnected(); }, TestTime::ms(10000)));
    QCOMPARE(poller.relayPhoneLastSeenAt(), std::optional<QDateTime>(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC)));
    QCOMPARE(poller.relayPhoneLastSeenAtValue(), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
    QCOMPARE(lastSeen.size(), 1);
    // The daemon's token asks who it is; the account's token lists the Macs.
    QCOMPARE(m_relay.requests("GET", "/api/daemons/whoami").first().header("Authorization"),
             QByteArray("Bearer daemon-token-1"));
    QCOMPARE(m_relay.requests("GET", "/api/daemons").first().header("Authorization"),
             "Bearer " + tokenFor(42).toUtf8());

    // A list without this Mac resets both values.
    scriptDaemons(m_relay, 7, nlohmann::json::array({mac(3, true, "2026-01-01T00:00:00Z")}));
    // A second rig is used because the first poller has just checked presence and would not start
    // another check within 5 s. The relay's count of 2 therefore includes the first rig's list
    // request.
    SupervisorRig freshRig;
    StatusPoller &fresh = freshRig.poller;
    fresh.relayHealth().refreshPhonePresenceIfNeeded();
    QVERIFY(m_relay.waitForRequests("GET", "/api/daemons", 2));
    // The wait above ends when the request arrives, so the reply still needs some turns of the
    // event loop to be handled.
    TestWait::run(50);
    QVERIFY(!fresh.relayPhoneConnected());
    QCOMPARE(fresh.relayPhoneLastSeenAt(), std::nullopt);
}

// Both references name the rig's one poller. The signed-out call must therefore not start the 5 s
// spacing, or the first call after signing in would send nothing.
void StatusPollerRelayHealthTest::presenceIsSpacedAndNeedsSignInAndDaemonId()
{
    // Signed out: nothing is asked.
    StatusPoller &signedOut = m_rig->poller;
    signedOut.relayHealth().refreshPhonePresenceIfNeeded();
    TestWait::run(100);
    QCOMPARE(m_relay.requests().size(), 0);

    signIn(42);
    // whoami without a daemon id: no list request, nothing published.
    m_relay.on("GET", "/api/daemons/whoami", RelayPeerReply::json(200, {{"user_id", 42}, {"revoked", false}}));
    // Scripted although it must not be requested: a wrong list request would be answered with a
    // connected Mac 7 and show up in the checks below.
    m_relay.on("GET", "/api/daemons", RelayPeerReply::json(200, nlohmann::json::array({mac(7, true, "x")})));
    StatusPoller &poller = m_rig->poller;
    poller.relayHealth().refreshPhonePresenceIfNeeded();
    poller.relayHealth().refreshPhonePresenceIfNeeded();  // within 5 s of the first: not started
    QVERIFY(m_relay.waitForRequests("GET", "/api/daemons/whoami", 1));
    TestWait::run(100);
    QCOMPARE(m_relay.count("GET", "/api/daemons/whoami"), 1);
    QCOMPARE(m_relay.count("GET", "/api/daemons"), 0);
    QVERIFY(!poller.relayPhoneConnected());
}

void StatusPollerRelayHealthTest::accountClientFollowsTheEndpoint()
{
    signIn(42);
    scriptDaemons(m_relay, 7, nlohmann::json::array({mac(7, true, "2026-01-02T03:04:05Z")}));
    scriptDaemons(m_other, 7, nlohmann::json::array({mac(7, false, "2026-01-02T03:04:05Z")}));
    StatusPoller &poller = m_rig->poller;
    // Holding this pointer keeps the old client alive, so the later comparison with the second
    // client cannot match through a reused address.
    const std::shared_ptr<const RelayClient> first = poller.relayHealth().accountClient();
    QCOMPARE(first->baseURL(), m_relay.baseUrl());
    QCOMPARE(poller.relayHealth().accountClient(), first);  // kept while the relay stays

    useRelay(m_other);
    const std::shared_ptr<const RelayClient> second = poller.relayHealth().accountClient();
    QVERIFY(second != first);
    QCOMPARE(second->baseURL(), m_other.baseUrl());

    // The account token (and the presence list) go to the new relay only.
    poller.relayHealth().refreshPhonePresenceIfNeeded();
    QVERIFY(m_other.waitForRequests("GET", "/api/daemons", 1));
    QCOMPARE(m_other.requests("GET", "/api/daemons").first().header("Authorization"),
             "Bearer " + tokenFor(42).toUtf8());
    // Also shows that asking for a client sends nothing by itself, since the first peer's client
    // was fetched twice.
    QCOMPARE(m_relay.requests().size(), 0);
}

// Text is accepted with whole seconds and a zone: 05:04:05+02:00 is 03:04:05 UTC, the same instant
// as the zulu row. A fraction or a missing zone is rejected, and an invalid QDateTime() marks
// those rows.
void StatusPollerRelayHealthTest::relayDates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");
    const QDateTime instant(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    QTest::newRow("zulu") << "2026-01-02T03:04:05Z" << instant;
    QTest::newRow("offset") << "2026-01-02T05:04:05+02:00" << instant;
    QTest::newRow("fractional seconds") << "2026-01-02T03:04:05.250Z" << QDateTime();
    QTest::newRow("no zone") << "2026-01-02T03:04:05" << QDateTime();
    QTest::newRow("not a date") << "yesterday" << QDateTime();
}

void StatusPollerRelayHealthTest::relayDates()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const std::optional<QDateTime> parsed = RelayHealth::parseRelayDate(text);
    // A missing result becomes an invalid QDateTime, which equals the invalid value expected by
    // the rejected rows. One comparison thus covers both outcomes.
    QCOMPARE(parsed.value_or(QDateTime()), expected);
}

VORLIX_TEST_MAIN_CORE(StatusPollerRelayHealthTest)
#include "StatusPollerRelayHealthTest.moc"
