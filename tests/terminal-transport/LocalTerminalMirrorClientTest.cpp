// The local terminal transport against the reference daemon over a real tmux
// pane: every frame kind the pane produces, the frames the client sends, the
// promote-retry re-open, and the one escalation per failure kind.
#include "RecordingTerminalListener.h"
#include "TerminalTestDaemon.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <nlohmann/json.hpp>

#include <LiveTerminal/LocalTerminalMirrorClient.h>

#include <QRegularExpression>

namespace {

// Gathers the reason of each unavailable signal in order, so a test can tell no escalation from
// one, and one from a repeat.
struct Escalations {
    QList<LocalAttachUnavailableReason> reasons;
    void watch(LocalTerminalMirrorClient &client)
    {
        // The lambda holds this, so the object must stay in place while the client can still emit.
        QObject::connect(&client, &LocalTerminalMirrorClient::unavailable,
                         [this](const LocalAttachUnavailableReason &reason) { reasons << reason; });
    }
};

} // namespace

// All tests share one daemon, so the number of recorded attach requests is compared with an
// earlier reading, not with a fixed number. The listener is new for each run.
class LocalTerminalMirrorClientTest : public QObject {
    Q_OBJECT

    TerminalTestDaemon m_daemon;
    std::shared_ptr<RecordingTerminalListener> m_listener;

    // Returns a client that is not connected yet, so a test can hook its signals before the first
    // frame. The grid starts at 100x30, which the ready event and the resize tests rely on. The
    // default keepalive of 10 seconds keeps pings rare unless a test asks for them.
    std::unique_ptr<LocalTerminalMirrorClient> client(const QString &paneId, int keepaliveMs = 10000,
                                                      std::optional<LocalTerminalMirrorClient::OpenLatency> latency = {})
    {
        return std::make_unique<LocalTerminalMirrorClient>(m_daemon.client(), paneId, 100, 30, QStringLiteral("takeover"),
                                                           true, 200, true, latency, m_listener, keepaliveMs);
    }

    // The listener never forgets events, so readyCount is the total since the test began: 2 means
    // the first attach and one re-open. Counting historyEnd as well makes sure the replay is over
    // before a test goes on.
    bool waitForLive(int readyCount = 1)
    {
        return TestWait::until(
            [&] {
                return m_listener->matching(QStringLiteral("ready")).size() >= readyCount
                    && m_listener->matching(QStringLiteral("historyEnd")).size() >= readyCount;
            },
            10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Qt Test runs no test function when initTestCase fails, so a missing binary or a daemon
        // that won't start is reported once, with its message.
        QVERIFY2(QFileInfo::exists(DaemonFixture::binary()), "VORLIX_DAEMON_BIN must name the built vorlix");
        QVERIFY2(m_daemon.start(), qPrintable(m_daemon.fixture().log()));
    }

    // Qt Test calls this before each data row too. With a listener kept from an earlier row, old
    // ready events would satisfy waitForLive at once.
    void init() { m_listener = std::make_shared<RecordingTerminalListener>(); }

    void aRealPaneReachesTheListener()
    {
        const QString pane = m_daemon.spawnShell();
        // A keepalive of 100 ms lets at least two pings go out within the test, which the wait on
        // type 8 inputs needs.
        auto c = client(pane, 100);
        bool connectSent = false;
        QObject::connect(c.get(), &LocalTerminalMirrorClient::connectSent, [&] { connectSent = true; });
        c->connect();
        QVERIFY(waitForLive());
        QVERIFY(connectSent);
        // The first three events are checked by position: ready, a single history, then
        // historyEnd. An output or a second history in between would fail.
        QCOMPARE(m_listener->events.first(), QStringLiteral("ready %1 100x30 takeover").arg(pane));
        QVERIFY(m_listener->events.at(1).startsWith(QLatin1String("history ")));
        QCOMPARE(m_listener->events.at(2), QStringLiteral("historyEnd"));

        // Control bytes, DEL and UTF-8 arrive exactly as the program wrote them.
        c->sendInput("printf 'a\\001b\\177c\\303\\251d-end\\n'\r");
        // The octal escapes become bytes here: 001 is 0x01, 177 is 0x7f, 303 251 is 0xc3 0xa9. The
        // echoed command holds only the escape text, so it can't match. The literal is split
        // because a hex escape would otherwise swallow the following b or d. The terminal turns
        // the newline into \r\n.
        QVERIFY(TestWait::until([&] { return m_listener->output.contains("a\x01" "b\x7f" "c\xc3\xa9" "d-end\r\n"); }, 10000));

        // The pane's mouse reporting, as a program turns it on.
        c->sendInput("printf '\\033[?1000h\\033[?1006h'\r");
        QVERIFY(m_listener->waitFor(QStringLiteral("mouse 1")));
        QVERIFY(!m_listener->wheelModes.isEmpty());
        // Mode 1000 turns mouse reporting on and 1006 selects the SGR encoding expected here.
        // Comparing whole optionals makes an absent value fail as well as a wrong one.
        QCOMPARE(m_listener->wheelModes.last().mouseEncoding, std::optional<QString>(QStringLiteral("sgr")));
        QCOMPARE(m_listener->wheelModes.last().alternate, std::optional<bool>(false));

        c->sendResize(90, 20);
        QVERIFY(m_listener->waitFor(QStringLiteral("geometry 90x20")));
        // The first byte, 0x12, is the frame type 18; the daemon records the JSON after it under
        // that type.
        c->sendOpenLatency(QByteArray("\x12{\"openId\":\"AB\"}"));
        // Keepalive pings, the resize and the report all reached the daemon.
        QVERIFY(TestWait::until([&] { return m_daemon.inputs(8).size() >= 2 && m_daemon.inputs(18).size() == 1; }, 5000));
        // Columns and rows travel as two big-endian 16-bit numbers: 0x005a is 90 and 0x0014 is 20.
        // The explicit length 4 is needed because the bytes contain zeros, where a plain literal
        // would end.
        QVERIFY(m_daemon.inputs(2).contains(QByteArray("\x00\x5a\x00\x14", 4)));
        QCOMPARE(m_daemon.inputs(18).first(), QByteArray("{\"openId\":\"AB\"}"));
        c->detach();
    }

    void promoteRetryReopensWithTheLastSize()
    {
        const QString pane = m_daemon.spawnShell();
        auto c = client(pane, 10000, LocalTerminalMirrorClient::OpenLatency{{QStringLiteral("openId"), QStringLiteral("CD")},
                                                                          {QStringLiteral("openReason"), QStringLiteral("user_open")}});
        c->connect();
        QVERIFY(waitForLive());
        c->sendResize(120, 40);
        // Waiting for the geometry event shows that the resize took effect before the stream is
        // broken, so the re-open has a size other than 100x30 to carry.
        QVERIFY(m_listener->waitFor(QStringLiteral("geometry 120x40")));
        const int attachesBefore = int(m_daemon.attachRequests().size());

        // The daemon's tmux client for the attach goes away while the pane lives on.
        const QByteArray clients = DaemonFixture::tmux({QStringLiteral("list-clients"), QStringLiteral("-F"),
                                                        QStringLiteral("#{client_name} #{client_control_mode}")});
        for (const QByteArray &line : clients.split('\n')) {
            // Only control mode clients print a trailing 1. Chopping two characters leaves the
            // name: "client-7 1" gives "client-7". The empty piece after the last newline fails
            // the test and is skipped.
            if (line.endsWith(" 1"))
                DaemonFixture::tmux({QStringLiteral("detach-client"), QStringLiteral("-t"), QString::fromUtf8(line.chopped(2))});
        }
        QVERIFY(waitForLive(2));
        // The re-open must be invisible to the view: no exit and no reconnecting event, just a
        // second ready and history.
        QVERIFY(m_listener->matching(QStringLiteral("exit")).isEmpty());
        QVERIFY(m_listener->matching(QStringLiteral("reconnecting")).isEmpty());
        const nlohmann::json attaches = m_daemon.attachRequests();
        QCOMPARE(int(attaches.size()), attachesBefore + 1);
        const nlohmann::json args = attaches.back()["args"];
        // The fallback is the opposite of the expected value, so a request without the key fails
        // instead of passing. The 0 fallbacks for cols and rows do the same.
        QCOMPARE(args.value("open", true), false);
        QCOMPARE(args.value("cols", 0), 120);
        QCOMPARE(args.value("rows", 0), 40);
        // The re-open gives its own reason but keeps the openId passed at construction, which ties
        // both attaches to one open.
        QCOMPARE(args["openLatency"].value("reason", std::string()), std::string("transport_reattach"));
        QCOMPARE(args["openLatency"].value("openId", std::string()), std::string("CD"));
        c->detach();
    }

    void promoteRetryDetachesTheOldStream()
    {
        const QString pane = m_daemon.spawnShell();
        auto c = client(pane);
        c->connect();
        QVERIFY(waitForLive());
        const nlohmann::json attaches = m_daemon.attachRequests();
        // The newest attach request belongs to this client, so its session id names the stream
        // that must be detached later.
        const QString first = QString::fromStdString(attaches.back().value("sessionId", std::string()));

        // The daemon asks for a fresh attach and leaves the old stream open.
        QVERIFY(m_daemon.sendFrame(pane, QByteArray("\x05{\"code\":0,\"reason\":\"peer_exited_retry\"}")));
        QVERIFY(waitForLive(2));
        QCOMPARE(int(m_daemon.attachRequests().size()), int(attaches.size()) + 1);
        // The detach may reach the daemon after the new stream is live, hence the polling. A
        // failure prints the session ids that were detached.
        QVERIFY2(TestWait::until([&] { return m_daemon.detachRequests().contains(first); }, 5000),
                 qPrintable(m_daemon.detachRequests().join(QLatin1Char(' '))));
        c->detach();
    }

    void peerEndsAreDeliveredNotEscalated_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("event");
        // Type 0x05 carries an exit and 0x06 an error. The second row has no code, so the exit
        // must be delivered on its reason alone.
        QTest::newRow("displaced") << QByteArray("\x05{\"code\":0,\"reason\":\"displaced_by_open\"}")
                                   << QStringLiteral("exit displaced_by_open");
        QTest::newRow("takeover available") << QByteArray("\x05{\"reason\":\"takeover_available\"}")
                                            << QStringLiteral("exit takeover_available");
        QTest::newRow("error") << QByteArray("\x06{\"message\":\"attach refused\"}") << QStringLiteral("error attach refused");
    }

    void peerEndsAreDeliveredNotEscalated()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QString, event);
        const QString pane = m_daemon.spawnShell();
        auto c = client(pane);
        Escalations escalations;
        escalations.watch(*c);
        c->connect();
        QVERIFY(waitForLive());
        QVERIFY(m_daemon.sendFrame(pane, frame, true));
        QVERIFY(m_listener->waitFor(event));
        // An absent event can't be waited for, so the loop runs 300 ms to give a late reconnect or
        // escalation time to show up.
        TestWait::run(300);
        QVERIFY(m_listener->matching(QStringLiteral("reconnecting")).isEmpty());
        QVERIFY(escalations.reasons.isEmpty());
    }

    void failuresEscalateOnce_data()
    {
        QTest::addColumn<QString>("how");
        // The kind travels as an int, which Qt Test can store and print without registering the
        // enum.
        QTest::addColumn<int>("kind");
        QTest::newRow("stream ends without exit") << QStringLiteral("end")
                                                  << int(LocalAttachUnavailableReason::Kind::StreamClosedWithoutTerminalEnd);
        QTest::newRow("the daemon forgets the session") << QStringLiteral("silent")
                                                        << int(LocalAttachUnavailableReason::Kind::ChannelDisconnected);
        QTest::newRow("the pane does not exist") << QStringLiteral("unknown pane")
                                                 << int(LocalAttachUnavailableReason::Kind::StreamError);
    }

    void failuresEscalateOnce()
    {
        QFETCH(QString, how);
        QFETCH(int, kind);
        const QString pane = how == QLatin1String("unknown pane") ? QStringLiteral("%99999") : m_daemon.spawnShell();
        auto c = client(pane);
        Escalations escalations;
        escalations.watch(*c);
        c->connect();
        // An unknown pane never becomes live, so waitForLive would only time out; its failure
        // comes from the attach itself.
        if (how != QLatin1String("unknown pane")) {
            QVERIFY(waitForLive());
            QVERIFY(m_daemon.endStreams(pane, how == QLatin1String("silent")));
            if (how == QLatin1String("silent"))
                c->sendInput("x");  // the next input finds the session gone
        }
        QVERIFY(TestWait::until([&] { return !escalations.reasons.isEmpty(); }, 10000));
        QCOMPARE(int(escalations.reasons.first().kind()), kind);
        if (how == QLatin1String("silent"))
            QVERIFY(escalations.reasons.first().description().contains(QLatin1String("terminal channel is disconnected")));
        // Comparing the whole list proves exactly one retry, attempt 1 with no delay, before the
        // client gives up.
        QCOMPARE(m_listener->matching(QStringLiteral("reconnecting")), QStringList{QStringLiteral("reconnecting 1 0")});
        QVERIFY(c->isEscalated());

        // Nothing more: no second escalation, no new attach.
        const int attaches = int(m_daemon.attachRequests().size());
        // Escalation is final: connect, reattach and input are each tried, and none may open a
        // stream or emit again.
        c->connect();
        c->reattach();
        c->sendInput("y");
        TestWait::run(300);
        QCOMPARE(escalations.reasons.size(), 1);
        QCOMPARE(int(m_daemon.attachRequests().size()), attaches);
        c->detach();
    }

    void sendsAfterDetachAreDropped()
    {
        const QString pane = m_daemon.spawnShell();
        auto c = client(pane);
        c->connect();
        QVERIFY(waitForLive());
        c->detach();
        c->sendInput("after-detach");
        c->sendOpenLatency(QByteArray("\x12{\"openId\":\"late\"}"));
        // A detached client must stay detached, so even an explicit connect may not bring the
        // session back.
        c->connect();
        TestWait::run(300);
        // These inputs are not filtered by pane, so the marker text must be unique to this test.
        for (const QByteArray &input : m_daemon.inputs(1))
            QVERIFY(!input.contains("after-detach"));
        for (const QByteArray &report : m_daemon.inputs(18))
            QVERIFY(!report.contains("late"));
        // The daemon let go of the session: the pane has no attach left.
        QVERIFY(TestWait::until([&] { return m_daemon.attachCount(pane) == 0; }, 5000));
    }
};

VORLIX_TEST_MAIN_CORE(LocalTerminalMirrorClientTest)
#include "LocalTerminalMirrorClientTest.moc"
