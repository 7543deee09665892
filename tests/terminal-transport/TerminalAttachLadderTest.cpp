// The attach ladder of one terminal view against real peers: a pane of this
// computer through the reference daemon over real tmux, the relay peer
// carrying the attach when the local daemon cannot (straight away, after a
// self-heal that did not converge, or after two), a pinned relay reached in
// clear refused, and an attach whose view moved on to another doing nothing.
#include "RecordingTerminalListener.h"
#include "TerminalRelayRig.h"
#include "TerminalTestDaemon.h"
#include "support/TempHome.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <Account/RelayEndpoint.h>
#include <Account/RelaySettings.h>
#include <LiveTerminal/TerminalAttachLadder.h>
#include <RelayClientCore/InMemoryRelayDeviceIDStore.h>
#include <RelayClientCore/InMemoryRelayUserTokenStore.h>
#include <relay/RelayPeer.h>
#include <relay/RelayPeerTerminal.h>

#include <QTest>

namespace {

// The view the ladder attaches for: current while `generation` is, with a
// recording listener per transport.
class RecordingAttachTarget : public TerminalAttachTarget {
public:
    int64_t generation = 1;
    QList<std::shared_ptr<RecordingTerminalListener>> listeners;
    QList<std::shared_ptr<TerminalTransportClient>> transports;  // none: the attach was refused

    bool isCurrentAttach(int64_t g) const override { return g == generation; }
    std::shared_ptr<TerminalMirrorListener> listenerFor(int64_t) override
    {
        listeners << std::make_shared<RecordingTerminalListener>();
        return listeners.last();
    }
    std::optional<QMap<QString, QString>> nextOpenTiming() override { return std::nullopt; }
    void useTransport(std::shared_ptr<TerminalTransportClient> transport) override
    {
        if (!transports.isEmpty() && transports.last() && transports.last() != transport)
            transports.last()->detach();
        transports << transport;
    }
    ~RecordingAttachTarget() override
    {
        if (!transports.isEmpty() && transports.last())
            transports.last()->detach();
    }
};

TerminalAttachLadder::Attach attachOf(const QString &paneId, std::optional<int64_t> daemonId)
{
    TerminalAttachLadder::Attach attach;
    attach.generation = 1;
    attach.paneId = paneId;
    attach.daemonId = daemonId;
    attach.isOpen = true;
    return attach;
}

} // namespace

class TerminalAttachLadderTest : public QObject {
    Q_OBJECT

    TerminalTestDaemon m_daemon;
    std::unique_ptr<TerminalRelayRig> m_rig;

    TerminalAttachEnvironment environment() const
    {
        TerminalAttachEnvironment env = TerminalAttachEnvironment::standard(&m_rig->settings);
        env.tokenStore = std::make_shared<InMemoryRelayUserTokenStore>(QStringLiteral("account-token"));
        env.deviceIDStore = std::make_shared<InMemoryRelayDeviceIDStore>(QStringLiteral("DEVICE"));
        env.readDaemonToken = [] { return std::optional<QString>(QStringLiteral("daemon-token")); };
        return env;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFileInfo::exists(DaemonFixture::binary()), "VORLIX_DAEMON_BIN must name the built vorlix");
        QVERIFY2(m_daemon.start(), qPrintable(m_daemon.fixture().log()));
    }

    void init()
    {
        m_rig = std::make_unique<TerminalRelayRig>();
        QVERIFY(m_rig->start());
    }

    void cleanup()
    {
        m_rig.reset();
    }

    // A pane of this computer is attached through its daemon; another
    // computer's through the relay, with its daemon id.
    void firstRungOfEachPane()
    {
        const TerminalAttachEnvironment env = environment();
        RecordingAttachTarget target;
        TerminalAttachLadder ladder(env, target);
        const QString pane = m_daemon.spawnShell();
        ladder.start(attachOf(pane, std::nullopt));
        QVERIFY(TestWait::until([&] { return !target.listeners.first()->matching(QStringLiteral("ready")).isEmpty(); },
                                10000));
        QCOMPARE(target.transports.size(), 1);
        QCOMPARE(m_rig->terminal->attachCount(), 0);
        QVERIFY(!ladder.ownMachineRelayFallback());

        RecordingAttachTarget remote;
        TerminalAttachLadder relayLadder(env, remote);
        relayLadder.start(attachOf(QStringLiteral("%4"), 7));
        QVERIFY(m_rig->terminal->waitForAttaches(1, 10000));
        QCOMPARE(m_rig->terminal->lastAttach()->request.queryValue(QStringLiteral("daemonId")), QStringLiteral("7"));
        QVERIFY(!ladder.ownMachineRelayFallback());
    }

    void relayCarriesWhatTheDaemonCannot_data()
    {
        QTest::addColumn<QString>("heal");
        QTest::addColumn<int>("heals");
        QTest::addColumn<int>("localAttempts");
        QTest::newRow("no self-heal") << "none" << 0 << 1;
        QTest::newRow("the daemon does not start") << "notRunning" << 1 << 1;
        QTest::newRow("the socket stays silent twice") << "timedOut" << 2 << 2;
        QTest::newRow("ready, yet no stream") << "ready" << 2 << 3;
    }

    // No daemon at the socket: each local attach fails with a stream error;
    // the relay carries the attach as this computer's (no daemon id, the
    // daemon's token), and the ladder keeps why the local one failed.
    void relayCarriesWhatTheDaemonCannot()
    {
        QFETCH(QString, heal);
        QFETCH(int, heals);
        QFETCH(int, localAttempts);
        TerminalAttachEnvironment env = environment();
        env.controlSocketPath = TempHome::current()->path(QStringLiteral("nowhere/control.sock"));
        int healed = 0;
        if (heal != QLatin1String("none")) {
            const DaemonReadinessOutcome outcome = heal == QLatin1String("ready") ? DaemonReadinessOutcome::ready
                : heal == QLatin1String("timedOut")                             ? DaemonReadinessOutcome::timedOut
                                                                                : DaemonReadinessOutcome::notRunning;
            env.ensureDaemonRunning = [&healed, outcome]() -> QCoro::Task<DaemonReadinessOutcome> {
                ++healed;
                co_return outcome;
            };
        }
        RecordingAttachTarget target;
        TerminalAttachLadder ladder(env, target);
        ladder.start(attachOf(QStringLiteral("%1"), std::nullopt));
        QVERIFY(m_rig->terminal->waitForAttaches(1, 10000));
        QCOMPARE(healed, heals);
        QCOMPARE(int(target.transports.size()), localAttempts + 1);
        QVERIFY(ladder.ownMachineRelayFallback());
        QCOMPARE(int(ladder.ownMachineLocalUnavailableReason()->kind()),
                 int(LocalAttachUnavailableReason::Kind::StreamError));
        const auto attach = m_rig->terminal->lastAttach();
        QVERIFY(!attach->request.hasQueryItem(QStringLiteral("daemonId")));
        QCOMPARE(attach->bearer, QByteArray("Bearer daemon-token"));
        QCOMPARE(m_rig->terminal->attachCount(), 1);
    }

    void aLaterStepAsksForTheGridTheViewAskedFor_data()
    {
        QTest::addColumn<bool>("relay");
        QTest::newRow("the local attach retried") << false;
        QTest::newRow("the relay carrying it") << true;
    }

    // The view asked for another grid while its attach ran: a local retry
    // after the transport dropped, and the relay falling back, ask for that
    // grid, not the one the attach began with.
    void aLaterStepAsksForTheGridTheViewAskedFor()
    {
        QFETCH(bool, relay);
        TerminalAttachEnvironment env = environment();
        RecordingAttachTarget target;
        TerminalAttachLadder ladder(env, target);
        TerminalAttachLadder::Attach attach = attachOf(QString(), std::nullopt);
        attach.cols = 100;
        attach.rows = 30;
        if (relay) {
            // No daemon at the socket: the self-heal runs while the view asks for its grid.
            env.controlSocketPath = TempHome::current()->path(QStringLiteral("nowhere/control.sock"));
            env.ensureDaemonRunning = [&ladder]() -> QCoro::Task<DaemonReadinessOutcome> {
                ladder.resized(90, 28);
                co_return DaemonReadinessOutcome::notRunning;
            };
            attach.paneId = QStringLiteral("%1");
            ladder.start(attach);
            QVERIFY(m_rig->terminal->waitForAttaches(1, 10000));
            const auto request = m_rig->terminal->lastAttach()->request;
            QCOMPARE(request.queryValue(QStringLiteral("cols")), QStringLiteral("90"));
            QCOMPARE(request.queryValue(QStringLiteral("rows")), QStringLiteral("28"));
            return;
        }
        attach.paneId = m_daemon.spawnShell();
        const auto attachedAt = [&] {
            QStringList grids;
            const nlohmann::json requests = m_daemon.attachRequests();
            for (const auto &recorded : requests) {
                const nlohmann::json args = recorded.value("args", nlohmann::json::object());
                if (args.value("paneId", std::string()) == attach.paneId.toStdString())
                    grids << QStringLiteral("%1x%2").arg(args.value("cols", 0)).arg(args.value("rows", 0));
            }
            return grids;
        };
        ladder.start(attach);
        QVERIFY(TestWait::until([&] { return !target.listeners.first()->matching(QStringLiteral("ready")).isEmpty(); },
                                10000));
        ladder.resized(90, 28);
        QVERIFY(m_daemon.request(QStringLiteral("terminal-test-end"), {{"paneId", attach.paneId.toStdString()}}));
        QVERIFY(TestWait::until([&] { return attachedAt().size() == 2; }, 10000));
        QCOMPARE(attachedAt(), (QStringList{QStringLiteral("100x30"), QStringLiteral("90x28")}));
        QVERIFY(!ladder.ownMachineRelayFallback());
    }

    void nothingAttaches_data()
    {
        QTest::addColumn<QString>("relay");
        QTest::addColumn<bool>("current");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a pinned relay in clear") << "http://relay.example.com" << true << true;
        QTest::newRow("the view moved on") << "" << false << false;
    }

    // A pinned relay reached in clear gets no terminal (the refusal says
    // why); an attach of a generation the view left makes no transport.
    void nothingAttaches()
    {
        QFETCH(QString, relay);
        QFETCH(bool, current);
        QFETCH(bool, refused);
        if (!relay.isEmpty())
            m_rig->settings.setEndpoint(RelayEndpoint::custom(relay));
        const TerminalAttachEnvironment env = environment();
        RecordingAttachTarget target;
        target.generation = current ? 1 : 2;
        TerminalAttachLadder ladder(env, target);
        QStringList refusals;
        connect(&ladder, &TerminalAttachLadder::refused, this, [&](const QString &message) { refusals << message; });
        ladder.start(attachOf(QStringLiteral("%2"), 7));
        TestWait::run(200);
        QCOMPARE(refusals.size(), refused ? 1 : 0);
        if (refused) {
            QCOMPARE(refusals.first(), QStringLiteral("macos.mac_real_terminal_surface.relay_not_secure"));
            QCOMPARE(target.transports, (QList<std::shared_ptr<TerminalTransportClient>>{nullptr}));
        } else {
            QVERIFY(target.transports.isEmpty());
        }
        QCOMPARE(m_rig->peer.count("WEBSOCKET", "/api/terminal/attach"), 0);
    }
};

VORLIX_TEST_MAIN_CORE(TerminalAttachLadderTest)
#include "TerminalAttachLadderTest.moc"
