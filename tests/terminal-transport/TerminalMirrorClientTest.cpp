// The relay terminal transport against the relay peer's terminal WebSocket:
// refused handshakes by HTTP status, frames both ways, the silent retry, the
// heartbeat, reconnect back-off and the ends that stop it for good.
#include "RecordingTerminalListener.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <LiveTerminal/TerminalMirrorClient.h>
#include <RelayClientCore/InMemoryRelayUserTokenStore.h>
#include <RelayClientCore/RelayClient.h>
#include <RelayClientCore/ReplyBodyCap.h>
#include <relay/RelayPeer.h>
#include <relay/RelayPeerTerminal.h>

#include <QUrlQuery>

#include <cmath>
#include <limits>

namespace {

// A fast back-off for tests: 20 ms doubling to 80 ms, no jitter spread.
TerminalMirrorClient::Backoff fastBackoff()
{
    // With jitter at 0 a delay comes out as half its step, so the steps 20, 40 and 80 ms become
    // waits of 10, 20 and 40 ms. The "reconnecting 1 10", "reconnecting 2 20" and "reconnecting 3
    // 40" expected below rest on these numbers and on the jitter being fixed.
    TerminalMirrorClient::Backoff backoff;
    backoff.baseMs = 20;
    backoff.capMs = 80;
    backoff.jitter = [] { return 0.0; };
    return backoff;
}

QList<QPair<QString, QString>> queryOf(const RelayPeerTerminal::Attach &attach)
{
    // A list of pairs keeps a key that occurs twice, so silentRetryReopensAsMirror can tell one
    // openReason from two.
    return attach.request.queryItems();
}

} // namespace

// Each test reads both ends of a real loopback WebSocket: m_listener->events holds what the client
// reported, in order, and an attach taken from m_terminal holds the request, frames and close the
// peer saw. Peer, terminal and listener are made anew in init(), so counts and events start from
// nothing in each test and data row.
class TerminalMirrorClientTest : public QObject {
    Q_OBJECT

    std::unique_ptr<RelayPeer> m_peer;
    std::unique_ptr<RelayPeerTerminal> m_terminal;
    std::shared_ptr<RecordingTerminalListener> m_listener;

    // The query is passed already percent-encoded: %251 is the encoded form of the pane id %1,
    // which the peer sees after decoding. The client comes back idle, and a test opens the
    // connection itself with connect(), so it can first set up refusals or pong behaviour on the
    // peer.
    std::unique_ptr<TerminalMirrorClient> client(const QString &query = QStringLiteral("paneId=%251&cols=100&rows=30&mode=takeover&open=1&force=1"),
                                                 TerminalMirrorClient::Timing timing = {})
    {
        QUrl url(QStringLiteral("ws://127.0.0.1:%1/api/terminal/attach").arg(m_peer->port()));
        url.setQuery(query, QUrl::StrictMode);
        return std::make_unique<TerminalMirrorClient>(
            url, TerminalMirrorClient::Headers{{"Authorization", "Bearer device-a"}}, fastBackoff(), m_listener, timing);
    }

    // The argument is the total of attaches since the test began, not the number of new ones, so a
    // test passes 2 for its second connection. A greeting runs ready, history, historyEnd, output;
    // waiting until output is the last event means the whole greeting is in before a test goes on.
    // The size check comes first and, with attaches at 1 or more, keeps last() from being called
    // on an empty list.
    bool waitForGreeting(int attaches = 1)
    {
        return m_terminal->waitForAttaches(attaches)
            && TestWait::until([&] { return m_listener->matching(QStringLiteral("ready")).size() >= attaches
                                            && m_listener->events.last() == QLatin1String("output"); },
                               5000);
    }

private Q_SLOTS:
    void init()
    {
        // The peer has to be listening before client() asks it for its port, and the terminal side
        // is built on the running peer.
        m_peer = std::make_unique<RelayPeer>();
        QVERIFY(m_peer->start());
        m_terminal = std::make_unique<RelayPeerTerminal>(*m_peer);
        m_listener = std::make_shared<RecordingTerminalListener>();
    }

    void cleanup()
    {
        // The terminal was built on a reference to the peer, so it goes first.
        m_terminal.reset();
        m_peer.reset();
    }

    void greetingAndFramesBothWays()
    {
        auto c = client();
        c->connect();
        QVERIFY(waitForGreeting());
        // The whole list is compared, so an extra, missing or reordered event fails here. The size
        // 100x30 and the mode come from the cols, rows and mode of the default query.
        QCOMPARE(m_listener->events, QStringList({QStringLiteral("ready %1 100x30 takeover"),
                                                  QStringLiteral("history relay history line 1\r\nrelay history line 2"),
                                                  QStringLiteral("historyEnd"), QStringLiteral("output")}));
        const auto attach = m_terminal->lastAttach();
        QCOMPARE(attach->bearer, QByteArray("Bearer device-a"));
        QCOMPARE(attach->paneId, QStringLiteral("%1"));

        c->sendResize(132, 43);
        QVERIFY(m_listener->waitFor(QStringLiteral("geometry 132x43")));
        c->sendHistoryMore();
        QVERIFY(m_listener->waitFor(QStringLiteral("olderEnd 1 1")));
        QVERIFY(m_listener->events.contains(QStringLiteral("older older relay line\r\n")));
        c->sendInput("echo");
        QVERIFY(TestWait::until([&] { return m_listener->output.endsWith("echo"); }, 5000));
        c->sendContentParity(QStringLiteral("parity"));
        c->sendRenderAnomaly(QStringLiteral("anomaly"));
        // This call is given the complete frame, op byte 0x12 (18) included, while the two above
        // take bare text and put their op byte in front themselves. It is also sent last: frames
        // on one socket arrive in order, so once op 18 has reached the peer, the frames compared
        // below have too.
        c->sendOpenLatency(QByteArray("\x12{}"));
        QVERIFY(TestWait::until([&] { return attach->framesOf(18).size() == 1; }, 5000));
        QCOMPARE(attach->framesOf(16).value(0), QByteArray("\x10parity"));
        // The literal is split because a hex escape takes in as many hex digits as follow: the "a"
        // of "anomaly" would become part of \x14. The same goes for the "e" of "echo" below, but
        // not for the "p" of "parity".
        QCOMPARE(attach->framesOf(20).value(0), QByteArray("\x14" "anomaly"));
        QCOMPARE(attach->framesOf(1).value(0), QByteArray("\x01" "echo"));
    }

    void refusedHandshake_data()
    {
        QTest::addColumn<int>("status");
        // Only a prefix is given for the refusals because free text follows the status. For the
        // retried ones it is the attempt number and its wait in ms.
        QTest::addColumn<QString>("expected");  // the first event, as a prefix
        QTest::newRow("401 is refused with its status") << 401 << QStringLiteral("refused 401 ");
        QTest::newRow("403 is refused with its status") << 403 << QStringLiteral("refused 403 ");
        QTest::newRow("404 ends with the status") << 404 << QStringLiteral("refused 404 ");
        QTest::newRow("408 is retried") << 408 << QStringLiteral("reconnecting 1 10");
        QTest::newRow("429 is retried") << 429 << QStringLiteral("reconnecting 1 10");
        QTest::newRow("503 is retried") << 503 << QStringLiteral("reconnecting 1 10");
    }

    void refusedHandshake()
    {
        QFETCH(int, status);
        QFETCH(QString, expected);
        // Must be set before connect(), since it applies to the next handshake the peer gets.
        m_terminal->refuseNext(status);
        auto c = client();
        c->connect();
        QVERIFY(TestWait::until([&] { return !m_listener->events.isEmpty(); }, 10000));
        QVERIFY2(m_listener->events.first().startsWith(expected), qPrintable(m_listener->events.join(u'|')));
        const bool retried = expected.startsWith(QLatin1String("reconnecting"));
        if (retried) {
            // The next attempt is accepted.
            QVERIFY(waitForGreeting());
            return;
        }
        // The status also has to stand at the end of the message text, not just in the event's
        // status field.
        if (status == 404)
            QVERIFY2(m_listener->events.first().endsWith(QLatin1String(" (HTTP 404)")), qPrintable(m_listener->events.first()));
        // A first retry would come after 10 ms, so 300 ms of quiet shows that none was scheduled.
        // The peer's count includes the refused handshake itself, hence 1 and not 0.
        TestWait::run(300);
        QCOMPARE(m_listener->events.size(), 1);
        QCOMPARE(m_peer->count("WEBSOCKET", "/api/terminal/attach"), 1);
        QVERIFY(c->isServerEnded());
        // Once the peer has ended the session, connect() does nothing: the handshake count stays
        // at 1.
        c->connect();
        TestWait::run(100);
        QCOMPARE(m_peer->count("WEBSOCKET", "/api/terminal/attach"), 1);
    }

    void silentRetryReopensAsMirror()
    {
        auto c = client(QStringLiteral("paneId=%251&mode=takeover&open=1&force=1&openId=AB12&openReason=user_open"));
        c->connect();
        QVERIFY(waitForGreeting());
        const auto first = m_terminal->lastAttach();
        // This exit reason is handled inside the client: it attaches again and the listener hears
        // a second ready but no exit. Other reasons, such as the one in peerEndsStopReconnecting,
        // are reported and end the session.
        m_terminal->sendExit(first, QStringLiteral("peer_exited_retry"));
        QVERIFY(waitForGreeting(2));
        QVERIFY(m_listener->matching(QStringLiteral("exit")).isEmpty());
        const auto second = m_terminal->lastAttach();
        // The first request carried open=1. A re-attach asks with open=0, so it does not count as
        // the user opening the pane again.
        QCOMPARE(second->request.queryValue(QStringLiteral("open")), QStringLiteral("0"));
        QStringList reasons;
        for (const auto &item : queryOf(*second)) {
            if (item.first == QLatin1String("openReason"))
                reasons << item.second;
        }
        // The original user_open must be replaced, not joined by a second value, while openId
        // stays the same so both attaches belong to one open.
        QCOMPARE(reasons, QStringList{QStringLiteral("transport_reattach")});
        QCOMPARE(second->request.queryValue(QStringLiteral("openId")), QStringLiteral("AB12"));
    }

    void reattachClosesTheOldSocketFirst()
    {
        auto c = client();
        c->connect();
        QVERIFY(waitForGreeting());
        const auto first = m_terminal->lastAttach();
        c->reattach();
        QVERIFY(waitForGreeting(2));
        // The new greeting may be in before the peer has handled the old socket's close, so the
        // close is waited for separately.
        QVERIFY(TestWait::until([&] { return first->closed; }, 5000));
        QCOMPARE(first->closeCode, 1000);
        QCOMPARE(first->closeReason, QStringLiteral("reattach"));
        QCOMPARE(m_terminal->lastAttach()->request.queryValue(QStringLiteral("open")), QStringLiteral("0"));
        // A connect() while open replaces the connection too, never adds one.
        c->connect();
        QVERIFY(waitForGreeting(3));
        // Index 1 is the second attach, the one reattach() made and this connect() replaced.
        QVERIFY(TestWait::until([&] { return m_terminal->attaches().at(1)->closed; }, 5000));
    }

    void heartbeat()
    {
        TerminalMirrorClient::Timing timing;
        timing.pingIntervalMs = 100;
        timing.pongTimeoutMs = 150;
        // Set before connecting, so that the first pong already carries this mode.
        m_terminal->setPongMode(QStringLiteral("owned"));
        auto c = client(QStringLiteral("paneId=%251&mode=takeover"), timing);
        c->connect();
        QVERIFY(waitForGreeting());
        // An answering peer keeps its one connection, and its pong reports the mode.
        QVERIFY(m_listener->waitFor(QStringLiteral("pong owned")));
        // About seven ping intervals. Asking for only three pings (op 8) below leaves room for a
        // slow machine, while a wrongly dropped connection would show as a second attach.
        TestWait::run(700);
        QCOMPARE(m_terminal->attachCount(), 1);
        QVERIFY(m_terminal->lastAttach()->framesOf(8).size() >= 3);

        // A silent one is replaced after two unanswered pings.
        m_terminal->setAnswersPings(false);
        QVERIFY(m_terminal->waitForAttaches(2, 3000));
        QCOMPARE(m_terminal->attaches().first()->framesOf(8).size() >= 2, true);
        QVERIFY(TestWait::until([&] { return m_terminal->attaches().first()->closed; }, 3000));
        // The client replaces a silent connection with the same close reason as an explicit
        // reattach().
        QCOMPARE(m_terminal->attaches().first()->closeReason, QStringLiteral("reattach"));
    }

    void anyMessageCountsAsLife()
    {
        TerminalMirrorClient::Timing timing;
        timing.pingIntervalMs = 100;
        timing.pongTimeoutMs = 150;
        // With pongs off, the chatter below is the only thing that can keep this connection alive;
        // the heartbeat test shows that the same timing replaces a peer that stays silent.
        m_terminal->setAnswersPings(false);
        auto c = client(QStringLiteral("paneId=%251&mode=takeover"), timing);
        c->connect();
        QVERIFY(waitForGreeting());
        const auto attach = m_terminal->lastAttach();
        // Declared after the attach its handler uses, so it is destroyed, and stops firing, before
        // the attach is let go.
        QTimer chatter;
        QObject::connect(&chatter, &QTimer::timeout, [&] {
            if (attach->socket)
                attach->socket->sendTextMessage(QStringLiteral("noise"));
        });
        // At 60 ms the gap between messages is shorter than both the ping interval and the pong
        // timeout, so a message falls within each wait. The 900 ms that follow span several ping
        // rounds.
        chatter.start(60);
        TestWait::run(900);
        QCOMPARE(m_terminal->attachCount(), 1);
    }

    // A message past the cap of a relay body is never taken in whole: the
    // socket is closed and the client reconnects as after any drop.
    void aMessagePastItsCapIsNotRead()
    {
        auto c = client();
        c->connect();
        QVERIFY(waitForGreeting());
        const qsizetype before = m_listener->output.size();
        // One byte over the cap, op byte included, so the limit itself is tested and not merely
        // some huge size.
        QByteArray frame(ReplyBodyCap::eventStreamLine + 1, 'x');
        frame[0] = char(TerminalProtocol::Op::output);
        m_terminal->sendFrame(m_terminal->lastAttach(), frame);
        QVERIFY(waitForGreeting(2));
        // The frame's payload is its size less the op byte. The output of the second greeting is
        // counted in the growth too, so the check is "less than the payload" and not "unchanged".
        QVERIFY(m_listener->output.size() - before < frame.size() - 1);
    }

    void dropsReconnectAndReadyResetsTheAttempt()
    {
        auto c = client();
        c->connect();
        QVERIFY(waitForGreeting());
        // Set before the drop so that both refusals meet the retries: attempt 1 waits 10 ms and is
        // refused, attempt 2 waits 20 ms and is refused, attempt 3 waits 40 ms and gets through.
        m_terminal->refuseNext(503, 2);
        m_terminal->closeWithoutExit(m_terminal->lastAttach());
        QVERIFY(waitForGreeting(2));
        // 20, 40 then 80 ms: attempts 1, 2 and 3 before the connection stood again.
        QCOMPARE(m_listener->matching(QStringLiteral("reconnecting")),
                 QStringList({QStringLiteral("reconnecting 1 10"), QStringLiteral("reconnecting 2 20"),
                              QStringLiteral("reconnecting 3 40")}));
        // Without this, first() below would find the "reconnecting 1 10" of the earlier drop and
        // pass whether or not the count had been reset. It also empties the ready events that
        // waitForGreeting() counts.
        m_listener->events.clear();
        m_terminal->closeWithoutExit(m_terminal->lastAttach());
        QVERIFY(m_listener->waitFor(QStringLiteral("reconnecting")));
        QCOMPARE(m_listener->matching(QStringLiteral("reconnecting")).first(), QStringLiteral("reconnecting 1 10"));
    }

    void peerEndsStopReconnecting_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("event");
        // The first byte is the op, 6 for an error and 5 for an exit, and JSON follows. An exit
        // with no reason is still an end, which the listener writes as "-".
        QTest::newRow("error frame") << QByteArray("\x06{\"message\":\"pane not found\"}") << QStringLiteral("error pane not found");
        QTest::newRow("exit frame") << QByteArray("\x05{\"reason\":\"displaced_by_open\"}") << QStringLiteral("exit displaced_by_open");
        QTest::newRow("exit without reason") << QByteArray("\x05{}") << QStringLiteral("exit -");
    }

    void peerEndsStopReconnecting()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QString, event);
        auto c = client();
        c->connect();
        QVERIFY(waitForGreeting());
        m_terminal->sendFrame(m_terminal->lastAttach(), frame);
        QVERIFY(m_listener->waitFor(event));
        // A close like this makes the client reconnect in dropsReconnectAndReadyResetsTheAttempt.
        // Here it comes after the peer's final word, so it must not.
        m_terminal->closeWithoutExit(m_terminal->lastAttach());
        TestWait::run(300);
        QVERIFY(m_listener->matching(QStringLiteral("reconnecting")).isEmpty());
        // Neither call may revive a client the peer has ended, so the attach count stays at 1.
        c->connect();
        c->reattach();
        TestWait::run(200);
        QCOMPARE(m_terminal->attachCount(), 1);
    }

    void detachSendsOneDetachFrame()
    {
        auto c = client();
        c->connect();
        QVERIFY(waitForGreeting());
        const auto attach = m_terminal->lastAttach();
        const int eventsBefore = int(m_listener->events.size());
        c->detach();
        // The second call must be harmless: the peer still gets a single op 7 frame.
        c->detach();
        QVERIFY(TestWait::until([&] { return attach->closed; }, 5000));
        QCOMPARE(attach->framesOf(7).size(), 1);
        QCOMPARE(attach->closeCode, 1000);
        QCOMPARE(attach->closeReason, QStringLiteral("detach"));
        // After detach() input is dropped and connect() opens nothing. The event count taken
        // before detaching also shows that leaving on purpose is not reported to the listener as
        // an exit or a reconnect.
        c->sendInput("late");
        c->connect();
        TestWait::run(200);
        QCOMPARE(m_listener->events.size(), eventsBefore);
        QCOMPARE(m_terminal->attachCount(), 1);
        QVERIFY(attach->framesOf(1).isEmpty());
    }

    // However the client leaves (detached or let go) and whenever (connected,
    // or the peer already holding the session while its answer to the
    // upgrade is still on the way), the peer gets one detach frame and the
    // "detach" close.
    void leavingAlwaysDetaches_data()
    {
        QTest::addColumn<bool>("duringHandshake");
        QTest::addColumn<bool>("letGo");
        QTest::newRow("detached") << false << false;
        QTest::newRow("let go") << false << true;
        QTest::newRow("detached during the handshake") << true << false;
        QTest::newRow("let go during the handshake") << true << true;
    }

    void leavingAlwaysDetaches()
    {
        QFETCH(bool, duringHandshake);
        QFETCH(bool, letGo);
        auto c = client();
        // Letting go destroys the client, so its destructor has to do the same goodbye as
        // detach().
        const auto leave = [&] {
            if (letGo)
                c.reset();
            else
                c->detach();
        };
        // The peer's accept runs before the client reads the peer's answer.
        QMetaObject::Connection leaving;
        // Hooked up before connect(), or the signal for the first attach could be missed.
        if (duringHandshake)
            leaving = connect(m_terminal.get(), &RelayPeerTerminal::attachOpened, this, [&] { leave(); });
        c->connect();
        if (duringHandshake) {
            QVERIFY(m_terminal->waitForAttaches(1));
            // The handler refers to locals of this function but is tied to the test object, which
            // lives on, so it must be gone before the function returns. Cutting it here also keeps
            // leave() from running twice.
            disconnect(leaving);
            // No event at all shows that the client left before it had read any of the greeting.
            QVERIFY(m_listener->events.isEmpty());
        } else {
            QVERIFY(waitForGreeting());
            leave();
        }
        const auto attach = m_terminal->lastAttach();
        QVERIFY(TestWait::until([&] { return attach->closed; }, 5000));
        QCOMPARE(attach->framesOf(7).size(), 1);
        QCOMPARE(attach->closeCode, 1000);
        QCOMPARE(attach->closeReason, QStringLiteral("detach"));
        QCOMPARE(m_terminal->attachCount(), 1);
    }

    void clearTextToAnotherComputerIsRefused()
    {
        TerminalMirrorClient c(QUrl(QStringLiteral("ws://relay.example.com/api/terminal/attach?paneId=%251")), {},
                               fastBackoff(), m_listener);
        c.connect();
        QCOMPARE(m_listener->events.size(), 1);
        QVERIFY(m_listener->events.first().startsWith(QLatin1String("error ")));
        QVERIFY(c.isServerEnded());
    }

    void factoryChoosesTheBearer()
    {
        // This Mac's own daemon through the relay: the daemon's token, no daemonId.
        auto tokens = std::make_shared<InMemoryRelayUserTokenStore>();
        tokens->save(QStringLiteral("account-token"));
        const RelayClient relay(m_peer->baseUrl(), RelayClient::Credential::keychain(), nullptr, tokens);
        // With no daemon id given, the token comes from the function passed last and not from the
        // account store, which holds a different token so that a mix-up would show.
        auto own = TerminalMirrorClient::make(relay, QStringLiteral("%1"), std::nullopt, 80, 24, QStringLiteral("takeover"),
                                              true, 500, true, std::nullopt, m_listener,
                                              [] { return std::optional<QString>(QStringLiteral("daemon-token")); });
        own->connect();
        QVERIFY(waitForGreeting());
        QCOMPARE(m_terminal->lastAttach()->bearer, QByteArray("Bearer daemon-token"));
        QVERIFY(!m_terminal->lastAttach()->request.hasQueryItem(QStringLiteral("daemonId")));
        own->detach();
        // Another Mac, an unreadable account token and no daemon token: the account token anyway.
        auto other = TerminalMirrorClient::make(relay, QStringLiteral("%2"), 7, std::nullopt, std::nullopt,
                                                QStringLiteral("takeover"), true, std::nullopt, false, std::nullopt,
                                                m_listener, [] { return std::optional<QString>(); });
        other->connect();
        // Both clients share one listener and one peer, so the second client's greeting is number
        // 2.
        QVERIFY(waitForGreeting(2));
        QCOMPARE(m_terminal->lastAttach()->bearer, QByteArray("Bearer account-token"));
        QCOMPARE(m_terminal->lastAttach()->request.queryValue(QStringLiteral("daemonId")), QStringLiteral("7"));
    }

    void backoffDelays_data()
    {
        QTest::addColumn<qlonglong>("attempt");
        QTest::addColumn<double>("jitter");
        QTest::addColumn<qlonglong>("delay");
        // The standard step is 500 ms doubled per attempt, up to 8000 ms, and the delay is half
        // the step plus jitter times the other half. Attempt 0 has a step of 500: 250 with no
        // jitter, 500 with full jitter.
        QTest::newRow("first, no jitter") << 0LL << 0.0 << 250LL;
        QTest::newRow("first, full jitter") << 0LL << 1.0 << 500LL;
        QTest::newRow("jitter above 1 counts as 1") << 0LL << 1.5 << 500LL;
        QTest::newRow("negative jitter counts as 0") << 1LL << -0.5 << 500LL;
        QTest::newRow("jitter not a number counts as 0") << 2LL << std::numeric_limits<double>::quiet_NaN() << 1000LL;
        // Attempts count from 0, so 3 is the fourth: its step is 500 * 8 = 4000, and 2000 + 0.5 *
        // 2000 gives 3000.
        QTest::newRow("fourth") << 3LL << 0.5 << 3000LL;
        QTest::newRow("fifth reaches the cap") << 4LL << 0.0 << 4000LL;
        // Doubling 400 times goes far past what a 64-bit integer holds, so the cap has to apply
        // without the result wrapping round.
        QTest::newRow("far beyond stays at the cap") << 400LL << 1.0 << 8000LL;
        QTest::newRow("negative attempt is the first") << -3LL << 0.0 << 250LL;
    }

    void backoffDelays()
    {
        QFETCH(qlonglong, attempt);
        QFETCH(double, jitter);
        QFETCH(qlonglong, delay);
        TerminalMirrorClient::Backoff backoff = TerminalMirrorClient::Backoff::standard();
        backoff.jitter = [jitter] { return jitter; };
        QCOMPARE(backoff.delayMs(attempt), delay);
    }

    void openFalseUrl_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("expected");
        QTest::newRow("open replaced in place") << QStringLiteral("paneId=%251&open=1&force=1")
                                                << QStringLiteral("paneId=%251&open=0&force=1");
        QTest::newRow("open appended") << QStringLiteral("paneId=%251") << QStringLiteral("paneId=%251&open=0");
        // An openId marks a sampled open. Its two openReason values become one transport_reattach
        // in the place of the first, while the row below, which has no openId, keeps its reason as
        // it was.
        QTest::newRow("sampled open gets one transport_reattach")
            << QStringLiteral("paneId=x&open=1&openId=AB&openReason=user_open&openReason=reattach")
            << QStringLiteral("paneId=x&open=0&openId=AB&openReason=transport_reattach");
        QTest::newRow("unsampled open keeps its reason")
            << QStringLiteral("paneId=x&openReason=user_open") << QStringLiteral("paneId=x&openReason=user_open&open=0");
    }

    void openFalseUrl()
    {
        QFETCH(QString, query);
        QFETCH(QString, expected);
        QUrl url(QStringLiteral("wss://relay.example.com/api/terminal/attach"));
        url.setQuery(query, QUrl::StrictMode);
        // Compared fully encoded, so that a pane id decoded or encoded twice on the way, %1 or
        // %25251 in place of %251, would fail.
        QCOMPARE(TerminalMirrorClient::withOpenFalse(url).query(QUrl::FullyEncoded), expected);
    }

    void handshakeStatusFromQtsText()
    {
        // The status is read out of the text of Qt's error message, so a change in that wording
        // would show up here. Text with no status gives nullopt, which keeps "no HTTP answer"
        // apart from an HTTP refusal.
        QCOMPARE(TerminalMirrorClient::handshakeStatus(
                     QStringLiteral("QWebSocketPrivate::processHandshake: Unhandled http status code: 403 (Forbidden).")),
                 std::optional<int>(403));
        QCOMPARE(TerminalMirrorClient::handshakeStatus(QStringLiteral("Connection refused")), std::nullopt);
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included after it; without that the test does not link.
VORLIX_TEST_MAIN_CORE(TerminalMirrorClientTest)
#include "TerminalMirrorClientTest.moc"
