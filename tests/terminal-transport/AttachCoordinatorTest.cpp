// A terminal view's coordinator against real peers: the local attach of a
// real pane, retries and the relay fallback when the daemon goes away,
// refusals, displacement between devices and taking control back, the page
// measurement, stale attach generations, and history paging.
#include "RecordingTerminalListener.h"
#include "ScriptedPageProbe.h"
#include "TerminalRelayRig.h"
#include "TerminalTestDaemon.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <nlohmann/json.hpp>

#include <Account/RelayEndpoint.h>
#include <Account/RelaySettings.h>
#include <UiKit/ActionableFailureResolver.h>
#include <DesktopIsolationCore/UserDefaults.h>
#include <Foundation/LanguageManager.h>
#include <Foundation/StringTables.h>
#include <LiveTerminal/GenerationGuardedListener.h>
#include <LiveTerminal/HistoryJoinBuffer.h>
#include <LiveTerminal/MacRealTerminalActions.h>
#include <LiveTerminal/MacRealTerminalWebViewCoordinator.h>
#include <LiveTerminal/MacTakeoverControlBridge.h>
#include <LiveTerminal/TerminalHistoryPager.h>
#include <LiveTerminal/TerminalMirrorClient.h>
#include <LiveTerminal/TransportStatusPresenter.h>
#include <LiveTerminalCore/TerminalOpenSelection.h>
#include <RelayClientCore/InMemoryRelayDeviceIDStore.h>
#include <RelayClientCore/InMemoryRelayUserTokenStore.h>
#include <relay/RelayPeer.h>
#include <relay/RelayPeerTerminal.h>

#include <QCoroTimer>

#include <QMutex>
#include <QSemaphore>
#include <QThreadPool>

#include <csignal>
#include <QSignalSpy>

namespace {

// Builds a string in the three-part shape of a JWT: a fixed first part, the claims in unpadded
// base64url, and the literal "sig" where a signature would be. The subject goes into the JSON
// unescaped, so it must not hold quotes or backslashes. Different subjects give different bearers,
// which is how the displacement test tells its two devices apart.
QString validJwt(const QString &subject)
{
    // The expiry lies 3600 seconds after the moment of the call, so the token stays valid for the
    // length of a test run.
    const QByteArray claims = QByteArray("{\"sub\":\"") + subject.toUtf8() + "\",\"exp\":"
        + QByteArray::number(QDateTime::currentSecsSinceEpoch() + 3600) + '}';
    return QStringLiteral("eyJhbGciOiJIUzI1NiJ9.")
        + QString::fromLatin1(claims.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals))
        + QStringLiteral(".sig");
}

// The coordinator's log lines of the attach flow.
QStringList &capturedLines()
{
    static QStringList lines;
    return lines;
}
QMutex &capturedLock()
{
    // Qt may call a message handler from whichever thread logs, so the list is touched under this
    // lock, both here and in the tests that read it.
    static QMutex lock;
    return lock;
}
// Set from the return value of qInstallMessageHandler in initTestCase. It serves twice: messages
// are passed on to it, and cleanupTestCase puts it back.
QtMessageHandler g_previousHandler = nullptr;
void captureRealTerminalLines(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // The category can be null, so that is checked first; the QByteArray then compares the
    // characters and not the pointers. The lock ends with this block, so the previous handler runs
    // without it.
    if (context.category && QByteArray(context.category) == "com.quindarvel.vorlix.RealTerminal") {
        QMutexLocker lock(&capturedLock());
        capturedLines() << message;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Holds the shared thread pool's one thread, so work handed to it (a history
// join) waits until the test lets it run.
class HeldThreadPool {
public:
    // Cuts the global pool to one thread and gives that thread a task that blocks on the gate, so
    // work started afterwards queues behind it. The old limit is remembered because the pool is
    // shared by the whole process.
    HeldThreadPool() : m_maxThreads(QThreadPool::globalInstance()->maxThreadCount())
    {
        QThreadPool::globalInstance()->setMaxThreadCount(1);
        QThreadPool::globalInstance()->start([this] { m_gate.acquire(); });
    }
    // The order matters: waitForDone would block for good on the gate task if the gate were not
    // opened first. Being a destructor, it also frees the pool when a failed check returns early
    // from the test.
    ~HeldThreadPool()
    {
        release();
        QThreadPool::globalInstance()->waitForDone();
        QThreadPool::globalInstance()->setMaxThreadCount(m_maxThreads);
    }
    void release()
    {
        // The exchange lets the gate open once, so the test can release early and the destructor
        // can call this again without adding a second permit.
        if (!std::exchange(m_released, true))
            m_gate.release();
    }

private:
    QSemaphore m_gate;
    int m_maxThreads;
    bool m_released = false;
};

// The history, end and output calls a coordinator made for the page, in order.
struct PageCallLog {
    // One list for three signals, because the tests check their relative order. An entry is the
    // kind and the attach generation, such as "history 1"; chunks holds the bytes of the history
    // entries alone.
    QStringList calls;
    QList<QByteArray> chunks;
    void watch(MacRealTerminalWebViewCoordinator &c)
    {
        using C = MacRealTerminalWebViewCoordinator;
        QObject::connect(&c, &C::historyChunk, [this](const QByteArray &bytes, qint64 generation) {
            calls << QStringLiteral("history %1").arg(generation);
            chunks << bytes;
        });
        QObject::connect(&c, &C::historyEnded, [this](qint64 generation) { calls << QStringLiteral("end %1").arg(generation); });
        QObject::connect(&c, &C::outputReceived,
                         [this](const QByteArray &, qint64 generation) { calls << QStringLiteral("output %1").arg(generation); });
    }
};

// Every state a coordinator published, in order.
struct StateLog {
    // Filled from the signal and not by polling, so a state that lasts a moment, such as a first
    // Reconnecting, is still seen.
    QList<MacRealTermState> states;
    void watch(MacRealTerminalWebViewCoordinator &c)
    {
        QObject::connect(&c, &MacRealTerminalWebViewCoordinator::stateChanged,
                         [this](const MacRealTermState &s) { states << s; });
    }
    bool reached(MacRealTermState::Kind kind) const
    {
        return std::any_of(states.begin(), states.end(), [kind](const MacRealTermState &s) { return s.kind() == kind; });
    }
};

} // namespace

// One daemon serves the whole class, while the relay rig, the defaults and the language are made
// anew for each test. The daemon id picks the route: without one the pane belongs to this machine
// and is attached through the local socket, with the relay as fallback; with one, 7 in these
// tests, it goes straight to the relay. Tests drive a coordinator through page load, activity
// changes and frames from the peer, then compare its state with what the peer recorded.
class AttachCoordinatorTest : public QObject {
    Q_OBJECT

    TerminalTestDaemon m_daemon;
    // Made in init and dropped in cleanup, so attach counts and recorded requests start from zero
    // in each test.
    std::unique_ptr<TerminalRelayRig> m_rig;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<LanguageManager> m_language;
    // Every open is sampled (the draw is always 0).
    TerminalOpenSelection m_selection{QStringLiteral("0.1.0+1"), [] { return quint64(0x1000); }};
    // The clock of the takeover test. It moves when the test assigns it, not with real time.
    QDateTime m_now;

    // Starts from the standard environment and replaces what a test must control. It holds raw
    // pointers to the rig's settings, the defaults, the language and the selection, so build it
    // inside a test, after init, and let no coordinator made from it outlive that test.
    TerminalAttachEnvironment environment(const QString &accountToken = validJwt(QStringLiteral("device-a")))
    {
        TerminalAttachEnvironment env = TerminalAttachEnvironment::standard();
        env.relaySettings = &m_rig->settings;
        env.tokenStore = std::make_shared<InMemoryRelayUserTokenStore>(accountToken);
        env.deviceIDStore = std::make_shared<InMemoryRelayDeviceIDStore>(QStringLiteral("DEVICE"));
        // Differs from the account token on purpose of the checks: a bearer of "daemon-token"
        // shows this machine's own pane going through the relay, a bearer beginning with "eyJ"
        // shows the account's token.
        env.readDaemonToken = [] { return std::optional<QString>(QStringLiteral("daemon-token")); };
        env.defaults = m_defaults.get();
        env.language = m_language.get();
        env.openSelection = &m_selection;
        env.localKeepaliveMs = 10000;
        return env;
    }

    // The coordinator comes back idle: it attaches nothing until pageDidLoad, which leaves the
    // test time to connect spies, a bridge or a page probe.
    std::unique_ptr<MacRealTerminalWebViewCoordinator> coordinator(const QString &paneId, std::optional<int64_t> daemonId,
                                                                   TerminalAttachEnvironment env)
    {
        MacRealTerminalWebViewCoordinator::Config config;
        config.paneId = paneId;
        config.daemonId = daemonId;
        return std::make_unique<MacRealTerminalWebViewCoordinator>(config, std::move(env));
    }

    // Polls the current state, so it returns at once if the kind already matches and can miss a
    // state that passes between two polls. StateLog is the tool for short-lived ones.
    static bool waitForState(const MacRealTerminalWebViewCoordinator &c, MacRealTermState::Kind kind, int timeoutMs = 10000)
    {
        return TestWait::until([&] { return c.state().kind() == kind; }, timeoutMs);
    }

    // The count is the total since the rig was started in init, not the number of new attaches, so
    // callers pass 1, 2, 3 and so on as a test proceeds.
    bool waitForRelayAttaches(int count) { return m_rig->terminal->waitForAttaches(count, 10000); }

    // A coordinator of another Mac's pane, attached through the relay peer; none when it did not get ready.
    std::unique_ptr<MacRealTerminalWebViewCoordinator> readyRelayPane(const QString &paneId)
    {
        auto c = coordinator(paneId, 7, environment());
        c->pageDidLoad();
        // A helper that returns a value cannot use QVERIFY, so failure is reported as null and
        // each caller checks the pointer before using it.
        if (!waitForState(*c, MacRealTermState::Kind::Ready))
            return nullptr;
        return c;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFileInfo::exists(DaemonFixture::binary()), "VORLIX_DAEMON_BIN must name the built vorlix");
        QVERIFY2(m_daemon.start(), qPrintable(m_daemon.fixture().log()));
        // Installed once for the class; init clears the captured lines, so a test reads its own.
        g_previousHandler = qInstallMessageHandler(captureRealTerminalLines);
    }

    void cleanupTestCase() { qInstallMessageHandler(g_previousHandler); }

    void init()
    {
        m_rig = std::make_unique<TerminalRelayRig>();
        QVERIFY(m_rig->start());
        // The file is named after the test function, so the data rows of one function share the
        // name. A row that depends on a key therefore sets it itself, to false as well as to true.
        m_defaults = std::make_unique<UserDefaults>(TempHome::current()->path(QStringLiteral("terminal-defaults-%1.ini")
                                                                                   .arg(QTest::currentTestFunction())));
        LanguageManager::Dependencies language;
        language.defaults = m_defaults.get();
        // English is pinned because some tests compare the wording of failure messages.
        language.preferredLanguages = [] { return QStringList{QStringLiteral("en")}; };
        language.tableFolders = StringTables::resourceFolders();
        m_language = std::make_unique<LanguageManager>(language);
        QMutexLocker lock(&capturedLock());
        capturedLines().clear();
    }

    void cleanup()
    {
        m_rig.reset();
    }

    void localAttachOfARealPane()
    {
        const QString pane = m_daemon.spawnShell();
        // Started before the coordinator exists, so that the first attach finds a sample for this
        // pane. The reason "user_open" is what makes that attach an explicit open.
        m_selection.begin(pane, QStringLiteral("user_open"), 1);
        const QString openId = m_selection.selectedSample()->openId;
        auto c = coordinator(pane, std::nullopt, environment());
        StateLog log;
        log.watch(*c);
        QSignalSpy inits(c.get(), &MacRealTerminalWebViewCoordinator::pageInitRequested);
        QSignalSpy outputs(c.get(), &MacRealTerminalWebViewCoordinator::outputReceived);
        QSignalSpy armed(c.get(), &MacRealTerminalWebViewCoordinator::firstReadableFrameArmRequested);

        // Nothing attaches before the page has loaded.
        c->reconcile(true);
        TestWait::run(100);
        QVERIFY(log.states.isEmpty());
        c->pageDidLoad();
        QVERIFY(waitForState(*c, MacRealTermState::Kind::Ready));
        // The ready state carries the size and the mode the daemon confirmed: 80 columns, 24 rows,
        // takeover.
        QCOMPARE(c->state(), MacRealTermState::ready(80, 24, QStringLiteral("takeover")));
        QCOMPARE(inits.size(), 1);
        // The fourth argument of the page initialisation is the attach generation, 1 here and 2
        // after the retry below.
        QCOMPARE(inits.first().at(3).toLongLong(), c->attachGeneration());
        QCOMPARE(armed.size(), 1);
        QVERIFY(TestWait::until([&] { return !outputs.isEmpty(); }, 5000));
        QVERIFY(c->openLatency()->firstReceiveAtUtc.has_value());

        // The first attach of a pane the user opened is an explicit open carrying the sample.
        nlohmann::json first = m_daemon.attachRequests().back()["args"];
        QCOMPARE(first.value("open", false), true);
        QCOMPARE(first.value("force", false), true);
        QCOMPARE(first.value("mode", std::string()), std::string("takeover"));
        QCOMPARE(first["openLatency"].value("openId", std::string()), openId.toStdString());
        QCOMPARE(first["openLatency"].value("reason", std::string()), std::string("user_open"));

        // The page's first readable frame is reported once.
        c->reportFirstReadableFrame();
        // The second call must add nothing: the wait below asks for exactly one report at the
        // daemon, and the sample is then marked as reported.
        c->reportFirstReadableFrame();
        QVERIFY(TestWait::until([&] { return m_daemon.inputs(18).size() == 1; }, 5000));
        QVERIFY(m_daemon.inputs(18).first().contains(openId.toUtf8()));
        QVERIFY(m_selection.selectedSample()->reported);

        // A retry is a new attach: a mirror-style open with the remembered size and "reattach".
        log.states.clear();
        c->retryAttach();
        // The log was cleared just before the retry, so the first entry is the state the retry
        // itself published. It is there without waiting.
        QCOMPARE(log.states.value(0), MacRealTermState::connecting());
        QVERIFY(waitForState(*c, MacRealTermState::Kind::Ready));
        const nlohmann::json second = m_daemon.attachRequests().back()["args"];
        QCOMPARE(second.value("open", true), false);
        QCOMPARE(second["openLatency"].value("reason", std::string()), std::string("reattach"));
        // The count returns to one because the attach that was replaced leaves the daemon; two
        // would mean that the old one lingered.
        QVERIFY(TestWait::until([&] { return m_daemon.attachCount(pane) == 1; }, 5000));
        QCOMPARE(inits.size(), 2);
        QCOMPARE(inits.last().at(3).toLongLong(), 2LL);

        // Going inactive detaches and pauses.
        c->reconcile(false);
        // The state changes within the call, while the daemon learns of the detach a little later.
        // That is why the state is compared directly and the attach count is polled.
        QCOMPARE(c->state(), MacRealTermState::ended(QStringLiteral("paused")));
        QVERIFY(TestWait::until([&] { return m_daemon.attachCount(pane) == 0; }, 5000));
    }

    void geometryAndPongKeepTheConfirmedMode()
    {
        // Pongs belong to the relay transport's heartbeat: a pane of another Mac.
        auto c = coordinator(QStringLiteral("%12"), 7, environment());
        MacTakeoverControlBridge bridge;
        c->attachTakeoverBridge(&bridge);
        c->pageDidLoad();
        QVERIFY(waitForState(*c, MacRealTermState::Kind::Ready));
        TestWait::run(50);  // the ready frame's own authority notice
        // The spies are created after the ready frame and its authority notice have passed, so the
        // sizes compared below count what the two frames sent by this test cause.
        QSignalSpy modes(&bridge, &MacTakeoverControlBridge::authoritativeMode);
        QSignalSpy resizes(c.get(), &MacRealTerminalWebViewCoordinator::resizeRequested);
        QSignalSpy reconciled(c.get(), &MacRealTerminalWebViewCoordinator::modeReconciled);

        // A pong's mode becomes the confirmed one, and a geometry frame is shown in it.
        const auto attach = m_rig->terminal->lastAttach();
        // The first byte is the frame type and the rest the payload, here JSON with the mode.
        m_rig->terminal->sendFrame(attach, QByteArray("\x0f{\"mode\":\"owned\"}"));
        // The payload is two 16-bit numbers, high byte first: 00 5a is 90 columns and 00 14 is 20
        // rows. The explicit length 5 is needed because the bytes contain zeros, at which a plain
        // literal would be cut off.
        m_rig->terminal->sendFrame(attach, QByteArray("\x09\x00\x5a\x00\x14", 5));
        QVERIFY(TestWait::until([&] { return c->state() == MacRealTermState::ready(90, 20, QStringLiteral("owned")); },
                                5000));
        QCOMPARE(c->lastConfirmedMode(), QStringLiteral("owned"));
        QCOMPARE(c->lastKnownCols(), 90);
        QCOMPARE(resizes.size(), 1);
        QCOMPARE(reconciled.size(), 1);
        // Only a ready frame sets the remembered attach size.
        const auto readySize = c->lastKnownGeometry();
        QVERIFY(readySize.has_value());
        // The geometry frame moved lastKnownCols to 90 but left the remembered attach size alone,
        // so a later attach does not ask for a width that came from a geometry frame.
        QVERIFY(readySize->first != 90);
        QVERIFY(TestWait::until([&] { return modes.size() == 1; }, 5000));
        QCOMPARE(modes.first().first().toString(), QStringLiteral("owned"));
    }

    void daemonGoneMidStreamFallsBackToTheRelay()
    {
        const QString pane = m_daemon.spawnShell();
        auto c = coordinator(pane, std::nullopt, environment());
        c->pageDidLoad();
        QVERIFY(waitForState(*c, MacRealTermState::Kind::Ready));
        // Zero relay attaches so far proves that the ready state came from the local socket.
        QCOMPARE(m_rig->terminal->attachCount(), 0);

        // The daemon dies mid-stream: the stream ends without an exit frame.
        QCOMPARE(::kill(pid_t(m_daemon.fixture().pid()), SIGKILL), 0);
        QVERIFY(waitForRelayAttaches(1));
        QVERIFY(TestWait::until([&] { return c->state() == MacRealTermState::ready(80, 24, QStringLiteral("takeover")); }, 10000));
        QVERIFY(c->ownMachineRelayFallback());
        QVERIFY(c->ownMachineLocalUnavailableReason().has_value());
        // This Mac's pane through the relay: no daemon id, the daemon's own token.
        const auto attach = m_rig->terminal->lastAttach();
        // The relay is asked for this machine's own pane by leaving the daemon id out, in contrast
        // to the panes of another Mac, which send daemonId=7.
        QVERIFY(!attach->request.hasQueryItem(QStringLiteral("daemonId")));
        QCOMPARE(attach->bearer, QByteArray("Bearer daemon-token"));
        {
            // The braces end the lock before the next wait. Held longer, it would block the
            // message handler, which takes the same lock, as soon as the coordinator logged
            // another line.
            QMutexLocker lock(&capturedLock());
            // One direct retry (the daemon was known reachable), then the relay.
            const QString lines = capturedLines().join(u'\n');
            QVERIFY2(lines.contains(QLatin1String("retrying the local attach directly, no readiness probe (attempt 1/2)")),
                     qPrintable(lines));
            QVERIFY2(lines.contains(QLatin1String("falling back to relay")), qPrintable(lines));
        }

        // When the relay fails too, the failure explains the local one.
        m_rig->terminal->sendFrame(attach, QByteArray("\x06{\"message\":\"pane unknown to relay\"}"));
        QVERIFY(waitForState(*c, MacRealTermState::Kind::Failed));
        QVERIFY(c->state().message().startsWith(QLatin1String("This computer's terminal")));
        // The message names both failures: the text begins with the local one, and the reason from
        // the relay's error frame follows in brackets.
        QVERIFY(c->state().message().contains(QLatin1String("and the relay fallback also failed (pane unknown to relay)")));

        // The daemon is shared by the class, so the killed one is cleared away and started again
        // for the tests that follow.
        m_daemon.fixture().stop();
        QVERIFY2(m_daemon.fixture().start({QStringLiteral("VORLIX_DAEMON_TEST_HOOKS=1")}),
                 qPrintable(m_daemon.fixture().log()));
    }

    void retriesThenSelfHealThenRelay()
    {
        // No daemon at the socket: each local attach fails with a stream error.
        TerminalAttachEnvironment env = environment();
        // The folder does not exist, so connecting to the socket fails at once and each local
        // attach ends in a stream error.
        env.controlSocketPath = TempHome::current()->path(QStringLiteral("nowhere/control.sock"));
        int heals = 0;
        // Stands for a daemon that does not come up. Each failed attach asks for a heal, and after
        // the second timed-out answer the coordinator turns to the relay, hence exactly two calls.
        env.ensureDaemonRunning = [&heals]() -> QCoro::Task<DaemonReadinessOutcome> {
            ++heals;
            co_return DaemonReadinessOutcome::timedOut;
        };
        auto c = coordinator(QStringLiteral("%1"), std::nullopt, env);
        c->pageDidLoad();
        QVERIFY(waitForRelayAttaches(1));
        QCOMPARE(heals, 2);
        QVERIFY(c->ownMachineRelayFallback());
        QCOMPARE(int(c->ownMachineLocalUnavailableReason()->kind()), int(LocalAttachUnavailableReason::Kind::StreamError));
        QMutexLocker lock(&capturedLock());
        const QString lines = capturedLines().join(u'\n');
        QVERIFY2(lines.contains(QLatin1String("attempting daemon self-heal before falling back (attempt 1/2)")), qPrintable(lines));
        QVERIFY(lines.contains(QLatin1String("attempting daemon self-heal before falling back (attempt 2/2)")));
        QVERIFY2(lines.contains(QStringLiteral("daemon self-heal did not converge (outcome=timedOut) — falling back to relay")),
                 qPrintable(lines));
    }

    void refusalsOfARelayPane_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        // What the transport status overlay offers for it.
        QTest::addColumn<int>("shown");
        using Shown = TransportStatusPresentation::Kind;
        // An expired sign-in reads as on every page, with its remedy.
        const QString expired = RelayFailure::refusal(QString(), 401).text();
        // The expected text is taken from RelayFailure itself, so the row checks that the view
        // uses the shared wording and does not pin a particular sentence.
        QTest::newRow("401") << 401 << int(MacRealTermState::Kind::Failed) << expired << int(Shown::ChipWithRemedy);
        // A refused device reads as the relay's refusal does everywhere, with its remedy.
        const QString refused = RelayFailure::refusal(QString(), 403).text();
        QTest::newRow("403") << 403 << int(MacRealTermState::Kind::Failed) << refused << int(Shown::ChipWithRemedy);
        QTest::newRow("404") << 404 << int(MacRealTermState::Kind::Failed) << QStringLiteral("(HTTP 404)")
                             << int(Shown::ChipWithRetry);
        // 408 and 429 are treated as passing troubles: the state is Reconnecting with attempt 1,
        // and the next attach succeeds. The other three statuses end in Failed and wait for the
        // user.
        QTest::newRow("408") << 408 << int(MacRealTermState::Kind::Reconnecting) << QString() << int(Shown::Chip);
        QTest::newRow("429") << 429 << int(MacRealTermState::Kind::Reconnecting) << QString() << int(Shown::Chip);
    }

    void refusalsOfARelayPane()
    {
        QFETCH(int, status);
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(int, shown);
        // Set before the page loads, because the attach follows pageDidLoad. It applies to one
        // request, which is why the rows that reconnect reach Ready afterwards.
        m_rig->terminal->refuseNext(status);
        auto c = coordinator(QStringLiteral("%9"), 7, environment());
        StateLog log;
        log.watch(*c);
        c->pageDidLoad();
        // The first state after connecting.
        QVERIFY(TestWait::until([&] { return !log.states.isEmpty(); }, 10000));
        const MacRealTermState state = log.states.first();
        QCOMPARE(int(state.kind()), kind);
        if (kind == int(MacRealTermState::Kind::Failed)) {
            const ActionableFailureResolver failures(nullptr);
            const TransportStatusPresentation overlay = TransportStatusPresenter::present(
                state, QStringLiteral("Retry"), &LanguageManager::shared(), &failures);
            // Compared at the end of the text, so the overlay may put words of its own in front of
            // the failure.
            QVERIFY2(overlay.text.endsWith(text), qPrintable(overlay.text));
            QCOMPARE(int(overlay.kind), shown);
            QVERIFY(!c->ownMachineRelayFallback());
        } else {
            QCOMPARE(state.attempt(), 1);
            QVERIFY(waitForState(*c, MacRealTermState::Kind::Ready));
        }
        // Another Mac's pane goes straight to the relay with its daemon id and the account's token.
        const RelayPeerRequest request = m_rig->peer.requests("WEBSOCKET", "/api/terminal/attach").first();
        QCOMPARE(request.queryValue(QStringLiteral("daemonId")), QStringLiteral("7"));
        QVERIFY(request.header("Authorization").startsWith("Bearer eyJ"));
    }

    // Five attaches in order: A opens (open=1), B opens (open=1), A returns as a mirror (open=0),
    // A reclaims by typing (open=1), B returns as a mirror (open=0). Two displacements in all.
    // Were a displaced side to open explicitly again, the two would push each other out without
    // end.
    void twoDevicesDisplaceEachOtherOnce()
    {
        auto a = coordinator(QStringLiteral("%5"), 7, environment(validJwt(QStringLiteral("device-a"))));
        MacTakeoverControlBridge bridgeA;
        a->attachTakeoverBridge(&bridgeA);
        QSignalSpy displaced(&bridgeA, &MacTakeoverControlBridge::displaced);
        QSignalSpy modes(&bridgeA, &MacTakeoverControlBridge::authoritativeMode);
        // Made inactive before the page loads, so that loading attaches nothing. The later
        // reconcile(true) is then a real change to active, and that is what sends open=1.
        a->reconcile(false);
        a->pageDidLoad();
        a->reconcile(true);  // the surface became active: an explicit open
        QVERIFY(waitForState(*a, MacRealTermState::Kind::Ready));
        QCOMPARE(m_rig->terminal->lastAttach()->request.queryValue(QStringLiteral("open")), QStringLiteral("1"));

        auto b = coordinator(QStringLiteral("%5"), 7, environment(validJwt(QStringLiteral("device-b"))));
        b->reconcile(false);
        b->pageDidLoad();
        b->reconcile(true);
        QVERIFY(waitForRelayAttaches(3));
        QVERIFY(TestWait::until([&] { return displaced.size() == 1; }, 5000));
        QCOMPARE(displaced.first().at(0).value<TerminalEndReason::DisplacedElsewhere>(),
                 TerminalEndReason::DisplacedElsewhere::otherDevice);
        QVERIFY(a->holdMirrorAfterDisplacement());
        // While the mirror hold is on, A may not widen the pane, because that would take it back
        // from B.
        QVERIFY(!a->expandWidth());
        QVERIFY(waitForState(*a, MacRealTermState::Kind::Ready));
        // A watches as a mirror; nobody displaces anybody again.
        TestWait::run(1000);
        // A full second has passed with no further displacement, so the pair has settled and is
        // not taking turns.
        QCOMPARE(m_rig->terminal->displacementsSent(), 1);
        QCOMPARE(m_rig->terminal->attachCount(), 3);
        QCOMPARE(m_rig->terminal->lastAttach()->request.queryValue(QStringLiteral("open")), QStringLiteral("0"));
        // The last attach carries the bearer of the first, which shows that the mirror is A coming
        // back and not a second attach of B.
        QCOMPARE(m_rig->terminal->lastAttach()->bearer, m_rig->terminal->attaches().at(0)->bearer);

        // Typing into A takes control back: B is displaced, once, and mirrors.
        a->typedInputReclaim();
        // Typing lifts the hold within the call, before the new attach has been made.
        QVERIFY(!a->holdMirrorAfterDisplacement());
        QVERIFY(waitForRelayAttaches(5));
        TestWait::run(1000);
        QCOMPARE(m_rig->terminal->displacementsSent(), 2);
        QCOMPARE(m_rig->terminal->attachCount(), 5);
        QCOMPARE(m_rig->terminal->attaches().at(3)->request.queryValue(QStringLiteral("open")), QStringLiteral("1"));
        QCOMPARE(m_rig->terminal->attaches().at(4)->request.queryValue(QStringLiteral("open")), QStringLiteral("0"));
        QVERIFY(b->holdMirrorAfterDisplacement());
        QVERIFY(modes.contains(QVariantList{QStringLiteral("takeover")}));
    }

    void localOpensDisplaceOnce()
    {
        const QString pane = m_daemon.spawnShell();
        auto a = coordinator(pane, std::nullopt, environment());
        a->reconcile(false);
        a->pageDidLoad();
        a->reconcile(true);
        QVERIFY(waitForState(*a, MacRealTermState::Kind::Ready));
        // The daemon's record covers the whole class, so the test counts from here and checks a
        // difference.
        const int before = int(m_daemon.attachRequests().size());
        auto b = coordinator(pane, std::nullopt, environment());
        MacTakeoverControlBridge bridgeA;
        a->attachTakeoverBridge(&bridgeA);
        QSignalSpy displaced(&bridgeA, &MacTakeoverControlBridge::displaced);
        b->reconcile(false);
        b->pageDidLoad();
        b->reconcile(true);
        QVERIFY(TestWait::until([&] { return displaced.size() == 1; }, 10000));
        QCOMPARE(displaced.first().at(0).value<TerminalEndReason::DisplacedElsewhere>(),
                 TerminalEndReason::DisplacedElsewhere::openedThere);
        QVERIFY(waitForState(*a, MacRealTermState::Kind::Ready));
        TestWait::run(1000);
        const nlohmann::json attaches = m_daemon.attachRequests();
        // Two more requests: B's open and A's return. The last one has open=false, so A came back
        // as a mirror and both are attached at the end.
        QCOMPARE(int(attaches.size()), before + 2);
        QCOMPARE(attaches.back()["args"].value("open", true), false);
        QCOMPARE(m_daemon.attachCount(pane), 2);
        QCOMPARE(displaced.size(), 1);
    }

    void takeoverFollowsTheCooldownAndTheReclaimWindow()
    {
        // Real waiting does not move this clock. The windows of 3 and 5 seconds are crossed by
        // assigning m_now, which keeps the limits exact and the test short.
        m_now = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
        TerminalAttachEnvironment env = environment();
        // Reads the member at each call, so an assignment in the test takes effect at the
        // coordinator's next look at the time.
        env.now = [this] { return m_now; };
        auto c = coordinator(QStringLiteral("%6"), 7, env);
        MacTakeoverControlBridge bridge;
        c->attachTakeoverBridge(&bridge);
        QSignalSpy modes(&bridge, &MacTakeoverControlBridge::authoritativeMode);
        QSignalSpy displaced(&bridge, &MacTakeoverControlBridge::displaced);
        c->pageDidLoad();
        QVERIFY(waitForState(*c, MacRealTermState::Kind::Ready));
        const QDateTime t0 = m_now;
        // The index counts attaches from zero: openOf(1) is the second attach, the mirror that
        // follows the first displacement.
        const auto openOf = [this](int i) { return m_rig->terminal->attaches().at(i)->request.queryValue(QStringLiteral("open")); };

        m_rig->terminal->sendExit(m_rig->terminal->lastAttach(), QStringLiteral("displaced_by_other_device"));
        QVERIFY(waitForRelayAttaches(2));
        QCOMPARE(openOf(1), QStringLiteral("0"));
        QVERIFY(TestWait::until([&] { return displaced.size() == 1; }, 5000));
        // The second argument is the end of the cooldown, 5000 ms after the displacement.
        QCOMPARE(displaced.first().at(1).toDateTime(), t0.addMSecs(5000));

        m_now = t0.addMSecs(4900);
        bridge.requestTakeover();
        TestWait::run(200);
        // At 4900 ms the request is refused, at 5000 ms it is granted, so the end of the cooldown
        // belongs to the allowed side.
        QCOMPARE(m_rig->terminal->attachCount(), 2);
        m_now = t0.addMSecs(5000);
        bridge.requestTakeover();
        QVERIFY(waitForRelayAttaches(3));
        QCOMPARE(openOf(2), QStringLiteral("1"));

        // Within 3 s of taking over, a displacement is the replaced attachment ending: ignored.
        m_now = t0.addMSecs(7000);
        m_rig->terminal->sendExit(m_rig->terminal->lastAttach(), QStringLiteral("displaced_by_open"));
        TestWait::run(300);
        // The takeover was at 5000 ms, so its window runs to 8000 ms and an exit at 7000 ms falls
        // inside. No attach follows, and the mirror hold stays off.
        QCOMPARE(m_rig->terminal->attachCount(), 3);
        QVERIFY(!c->holdMirrorAfterDisplacement());

        // After it, a displacement counts again and restarts the cooldown.
        m_now = t0.addMSecs(10000);
        // A new takeover at 10000 ms starts a new window that ends at 13000 ms. The exit at 13100
        // ms is therefore past it and counts as a displacement.
        c->requestTakeoverNow();
        QVERIFY(waitForRelayAttaches(4));
        m_now = t0.addMSecs(13100);
        m_rig->terminal->sendExit(m_rig->terminal->lastAttach(), QStringLiteral("displaced_input_idle"));
        QVERIFY(waitForRelayAttaches(5));
        QVERIFY(c->holdMirrorAfterDisplacement());
        // 13100 ms plus the 5000 ms cooldown gives 18100 ms.
        QCOMPARE(c->displacementCooldown().activeUntil, std::optional(t0.addMSecs(18100)));

        // Control offered back: taken at once, cooldown or not.
        m_rig->terminal->sendExit(m_rig->terminal->lastAttach(), QStringLiteral("takeover_available"));
        QVERIFY(waitForRelayAttaches(6));
        QCOMPARE(openOf(5), QStringLiteral("1"));
        // Accepting the offer also clears the cooldown, which would otherwise have run until 18100
        // ms on a clock that still stands at 13100 ms.
        QVERIFY(!c->displacementCooldown().activeUntil);
        QVERIFY(TestWait::until([&] { return modes.contains(QVariantList{QStringLiteral("takeover")}); }, 5000));

        // Any other exit ends the session and reopens nothing.
        QVERIFY(waitForState(*c, MacRealTermState::Kind::Ready));
        // An exit frame with an empty object gives no reason, so the coordinator ends with its own
        // text, "session ended".
        m_rig->terminal->sendFrame(m_rig->terminal->lastAttach(), QByteArray("\x05{}"));
        QVERIFY(waitForState(*c, MacRealTermState::Kind::Ended));
        QCOMPARE(c->state().reason(), QStringLiteral("session ended"));
        TestWait::run(200);
        QCOMPARE(m_rig->terminal->attachCount(), 6);
    }

    // The attach count is the running record here: 1 from the start, 2 for the font, 3 for the
    // width, 4 for entering terminal mode, 5 for the mirror after a displacement. A view may
    // report its values again and again, so a report that changes nothing must not add to it.
    void viewUpdatesReopenOnlyWhenTheyMatter()
    {
        auto c = readyRelayPane(QStringLiteral("%7"));
        QVERIFY(c);
        const auto openOf = [this](int i) { return m_rig->terminal->attaches().at(i)->request.queryValue(QStringLiteral("open")); };
        // These first reports match what the coordinator already assumes, so the count stays at
        // one.
        c->updateFontSignature(13, true);
        c->updateGeometryDrivers(true, true);
        TestWait::run(200);
        QCOMPARE(m_rig->terminal->attachCount(), 1);

        // A new font re-attaches the same attach; the next ready frame re-initialises the page.
        c->updateFontSignature(15, true);
        QVERIFY(waitForRelayAttaches(2));
        // A font change keeps the generation, so frames of the new connection still count as the
        // same attach. The width change below raises it to 2.
        QCOMPARE(c->attachGeneration(), 1);
        QCOMPARE(openOf(1), QStringLiteral("0"));

        // The width the pane is driven at changed: a new attach.
        c->updateGeometryDrivers(false, true);
        QVERIFY(waitForRelayAttaches(3));
        QCOMPARE(c->attachGeneration(), 2);
        // Leaving terminal mode changes nothing; entering it opens explicitly.
        c->updateGeometryDrivers(false, false);
        TestWait::run(200);
        QCOMPARE(m_rig->terminal->attachCount(), 3);
        c->updateGeometryDrivers(false, true);
        QVERIFY(waitForRelayAttaches(4));
        QCOMPARE(openOf(3), QStringLiteral("1"));

        // A displaced mirror never widens the pane, whatever the view asks.
        m_rig->terminal->sendExit(m_rig->terminal->lastAttach(), QStringLiteral("displaced_by_other_device"));
        QVERIFY(waitForRelayAttaches(5));
        c->updateGeometryDrivers(true, true);
        TestWait::run(200);
        // Before the displacement a change of this flag opened a new attach. Under the mirror hold
        // the same call leaves the count at five.
        QCOMPARE(m_rig->terminal->attachCount(), 5);
        QVERIFY(!c->expandWidth());
    }

    // An answer is used only if columns and rows are usable numbers. Zero, a number sent as text
    // or no answer at all gives 80 by 24. The expected sizes are strings because they are compared
    // with query values.
    void measurement_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("cols");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("trace");
        const QString open = QStringLiteral("user_open");
        QTest::newRow("measured") << QVariant(QStringLiteral("{\"cols\":132,\"rows\":50}")) << open
                                  << QStringLiteral("132") << QStringLiteral("50") << QStringLiteral("measured=true");
        QTest::newRow("zero columns") << QVariant(QStringLiteral("{\"cols\":0,\"rows\":50}")) << open
                                      << QStringLiteral("80") << QStringLiteral("24") << QStringLiteral("measured=false");
        QTest::newRow("columns as text") << QVariant(QStringLiteral("{\"cols\":\"132\",\"rows\":50}")) << open
                                         << QStringLiteral("80") << QStringLiteral("24") << QStringLiteral("measured=false");
        QTest::newRow("no answer") << QVariant() << open << QStringLiteral("80") << QStringLiteral("24")
                                   << QStringLiteral("measured=false");
        // The pane shown at launch (restored, not opened by the user) fits its view too.
        QTest::newRow("restored at launch") << QVariant(QStringLiteral("{\"cols\":132,\"rows\":50}"))
                                            << QStringLiteral("restore") << QStringLiteral("132") << QStringLiteral("50")
                                            << QStringLiteral("measured=true");
        QTest::newRow("restored, no answer") << QVariant() << QStringLiteral("restore") << QStringLiteral("80")
                                             << QStringLiteral("24") << QStringLiteral("measured=false");
    }

    void measurement()
    {
        QFETCH(QVariant, answer);
        QFETCH(QString, reason);
        QFETCH(QString, cols);
        QFETCH(QString, rows);
        QFETCH(QString, trace);
        // The reason decides the open flag and nothing about the measuring: "user_open" sends
        // open=1 and "restore" sends open=0, but both use the measured size.
        m_selection.begin(QStringLiteral("%8"), reason, 1);
        auto c = coordinator(QStringLiteral("%8"), 7, environment());
        auto probe = std::make_shared<ScriptedPageProbe>();
        // The page reports itself unsettled twice, so the coordinator has to poll again before it
        // takes the answer.
        probe->pollsBeforeSettled = 2;
        probe->answer = answer;
        c->setPageProbe(probe);
        c->setViewportSize(QSizeF(812, 600));
        QStringList traces;
        QObject::connect(c.get(), &MacRealTerminalWebViewCoordinator::traceEvent,
                         [&](const QString &kind, qint64, const QString &extra) { traces << kind + QLatin1Char(' ') + extra; });
        c->pageDidLoad();
        QVERIFY(waitForRelayAttaches(1));
        const RelayPeerRequest request = m_rig->terminal->lastAttach()->request;
        QCOMPARE(request.queryValue(QStringLiteral("cols")), cols);
        QCOMPARE(request.queryValue(QStringLiteral("rows")), rows);
        QCOMPARE(request.queryValue(QStringLiteral("open")), reason == QLatin1String("user_open") ? QStringLiteral("1") : QStringLiteral("0"));
        // The first two arguments are the viewport size set above. The third is 13.0 although the
        // test sets no font.
        QVERIFY(probe->scripts.last().contains(QLatin1String("__measureAttachGeometry(812.0, 600.0, 13.0)")));
        const QStringList polls = traces.filter(QStringLiteral("GEOMETRY_POLL"));
        // One trace for the whole measurement, however many polls it took.
        QCOMPARE(polls.size(), 1);
        QVERIFY2(polls.first().endsWith(trace), qPrintable(polls.first()));

        // A later attach (a daemon restart, a retry) measures the view again.
        probe->answer = QVariant(QStringLiteral("{\"cols\":100,\"rows\":30}"));
        c->openSession();
        QVERIFY(waitForRelayAttaches(2));
        QCOMPARE(m_rig->terminal->lastAttach()->request.queryValue(QStringLiteral("cols")), QStringLiteral("100"));
        // The sample has been used by the first attach, so this one is not an explicit open
        // although the selection still names the same pane.
        QCOMPARE(m_rig->terminal->lastAttach()->request.queryValue(QStringLiteral("open")), QStringLiteral("0"));
    }

    // A measurement can outlast its view. The test tears the coordinator down in the middle of one
    // and waits past the deadline, when a leftover step would otherwise go on to attach with the
    // fallback size.
    void teardownDuringMeasurementAttachesNothing()
    {
        m_selection.begin(QStringLiteral("%8"), QStringLiteral("user_open"), 1);
        auto c = coordinator(QStringLiteral("%8"), 7, environment());
        auto probe = std::make_shared<ScriptedPageProbe>();
        probe->pollsBeforeSettled = -1;  // never settles
        c->setPageProbe(probe);
        c->setViewportSize(QSizeF(812, 600));
        StateLog log;
        log.watch(*c);
        c->pageDidLoad();
        TestWait::run(100);
        c->teardown();
        // Counted after teardown, so states published before or during it do not matter; what
        // matters is that none follow.
        const int states = int(log.states.size());
        // Past the 3 s measurement deadline: no attach, no state.
        TestWait::run(3300);
        QCOMPARE(m_rig->terminal->attachCount(), 0);
        // Looks at raw requests as well, which would also reveal an attempt that did not become an
        // attach.
        QCOMPARE(m_rig->peer.count("WEBSOCKET", "/api/terminal/attach"), 0);
        QCOMPARE(int(log.states.size()), states);
        // Teardown is final: neither a retry nor an explicit session opens a connection
        // afterwards.
        c->retryAttach();
        c->openSession();
        TestWait::run(100);
        QCOMPARE(m_rig->terminal->attachCount(), 0);
    }

    void pausingDropsTheAttachInFlight_data()
    {
        QTest::addColumn<bool>("selfHeal");
        QTest::newRow("page measurement in flight") << false;
        QTest::newRow("daemon self-heal in flight") << true;
    }

    // Both rows pause the view while asynchronous work is pending that would end in an attach. The
    // pause raises the generation, and the work, still tied to the old one, attaches nothing when
    // it finishes. Each row waits for proof that its work did finish, since otherwise the missing
    // attach would prove nothing.
    void pausingDropsTheAttachInFlight()
    {
        QFETCH(bool, selfHeal);
        TerminalAttachEnvironment env = environment();
        int heals = 0;
        bool released = false;
        bool healed = false;
        std::unique_ptr<MacRealTerminalWebViewCoordinator> c;
        auto probe = std::make_shared<ScriptedPageProbe>();
        QStringList traces;
        if (selfHeal) {
            // No daemon at the socket: the local attach fails, and the self-heal waits for the test.
            env.controlSocketPath = TempHome::current()->path(QStringLiteral("nowhere/control.sock"));
            // The loop sleeps in the coroutine, so the event loop keeps running and the test can
            // pause the view before it sets released.
            env.ensureDaemonRunning = [&]() -> QCoro::Task<DaemonReadinessOutcome> {
                ++heals;
                while (!released)
                    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
                healed = true;
                co_return DaemonReadinessOutcome::ready;
            };
            c = coordinator(QStringLiteral("%1"), std::nullopt, env);
        } else {
            // An explicit open of another Mac's pane measures the page first; it settles after a few polls.
            m_selection.begin(QStringLiteral("%8"), QStringLiteral("user_open"), 1);
            c = coordinator(QStringLiteral("%8"), 7, env);
            // Five polls keep the measurement going long enough for the pause below to fall inside
            // it.
            probe->pollsBeforeSettled = 5;
            c->setPageProbe(probe);
            c->setViewportSize(QSizeF(812, 600));
            QObject::connect(c.get(), &MacRealTerminalWebViewCoordinator::traceEvent,
                             [&](const QString &kind, qint64, const QString &extra) { traces << kind + u' ' + extra; });
        }
        c->pageDidLoad();
        if (selfHeal)
            QVERIFY(TestWait::until([&] { return heals == 1; }, 10000));
        const qint64 generation = c->attachGeneration();

        c->reconcile(false);
        QCOMPARE(c->state(), MacRealTermState::ended(QStringLiteral("paused")));
        // Pausing adds exactly one generation, which is what makes the pending work stale.
        QCOMPARE(c->attachGeneration(), generation + 1);
        // The work in flight comes to its end, and attaches nothing.
        if (selfHeal) {
            released = true;
            QVERIFY(TestWait::until([&] { return healed; }, 10000));
        } else {
            // The trace is written when the measurement ends, so its arrival shows that the work
            // ran on after the pause.
            QVERIFY(TestWait::until([&] { return !traces.filter(QStringLiteral("GEOMETRY_POLL")).isEmpty(); }, 10000));
        }
        QVERIFY(c->transport() == nullptr);
        QCOMPARE(c->state(), MacRealTermState::ended(QStringLiteral("paused")));
        // Nor does a retry while paused: the view attaches when it is active again.
        c->retryAttach();
        QVERIFY(c->transport() == nullptr);
        // The refused retry does not raise the generation either, so it left no half-started
        // attach behind.
        QCOMPARE(c->attachGeneration(), generation + 1);
        QCOMPARE(heals, selfHeal ? 1 : 0);
        QCOMPARE(m_rig->peer.count("WEBSOCKET", "/api/terminal/attach"), 0);
    }

    void staleAttachesNeverReachTheView()
    {
        auto c = coordinator(QStringLiteral("%4"), 7, environment());
        c->pageDidLoad();
        QVERIFY(waitForState(*c, MacRealTermState::Kind::Ready));
        c->openSession();
        QVERIFY(waitForState(*c, MacRealTermState::Kind::Ready));
        QCOMPARE(c->attachGeneration(), 2);
        // The first attach's transport was detached: it went away with code 1000 "detach".
        QVERIFY(TestWait::until([&] { return m_rig->terminal->attaches().first()->closed; }, 5000));
        QCOMPARE(m_rig->terminal->attaches().first()->closeReason, QStringLiteral("detach"));

        QSignalSpy outputs(c.get(), &MacRealTerminalWebViewCoordinator::outputReceived);
        QSignalSpy superseded(c.get(), &MacRealTerminalWebViewCoordinator::supersededFrame);
        QSignalSpy mouse(c.get(), &MacRealTerminalWebViewCoordinator::mouseModeChanged);
        QSignalSpy states(c.get(), &MacRealTerminalWebViewCoordinator::stateChanged);
        // Wraps the coordinator as a listener of generation 1 while the coordinator is at 2. Calls
        // through it take the same path as late frames from a connection that has been replaced.
        GenerationGuardedListener old(c.get(), 1);
        old.onOutput("stale");
        old.onReconnecting(3, 500);
        old.onMouseMode(true);
        old.onPongMode(QStringLiteral("owned"));
        // From the current attach this reason would start the mirror hold, which is why the flag
        // is checked below.
        old.onExit({0, QStringLiteral("displaced_by_open")});
        QCOMPARE(outputs.size(), 0);
        QCOMPARE(mouse.size(), 0);
        QCOMPARE(states.size(), 0);
        QCOMPARE(c->lastConfirmedMode(), QStringLiteral("takeover"));
        QVERIFY(!c->holdMirrorAfterDisplacement());
        // Five calls leave two reports: a dropped output and a dropped exit are announced, while
        // the reconnect, mouse mode and pong are dropped silently.
        QCOMPARE(superseded.size(), 2);
        // The values are the frame kind, the stale generation 1, the current generation 2 and the
        // size, 5 bytes for "stale".
        QCOMPARE(superseded.first(), (QVariantList{QStringLiteral("OUTPUT"), 1LL, 2LL, 5LL}));
        QCOMPARE(superseded.last().at(0).toString(), QStringLiteral("EXIT"));

        GenerationGuardedListener current(c.get(), 2);
        // The counter-check: the same call with the current generation does change the state, so
        // the silence above comes from the guard.
        current.onReconnecting(3, 500);
        QCOMPARE(c->state(), MacRealTermState::reconnecting(3));
    }

    // The handles live in the test and outlast the coordinator that filled them. They have to stay
    // callable before installation, after teardown and after the coordinator is gone.
    void surfaceActions()
    {
        // Before the view fills them, the handles do nothing.
        MacRealTerminalActions actions;
        actions.retryAttach();
        QVERIFY(!actions.insertAttachmentPath(QStringLiteral("/tmp/x.png")));
        QVERIFY(!actions.webView());

        auto c = readyRelayPane(QStringLiteral("%4"));
        QVERIFY(c);
        c->installActions(&actions);
        actions.retryAttach();
        QVERIFY(waitForRelayAttaches(2));
        QCOMPARE(c->attachGeneration(), 2);
        c->teardown();
        actions.retryAttach();
        c.reset();
        actions.retryAttach();
        TestWait::run(200);
        // Two attaches in total, the first and the one retry on a live coordinator. The retries
        // after teardown and after deletion added none.
        QCOMPARE(m_rig->terminal->attachCount(), 2);
    }

    void historyJoinedWhenAsked_data()
    {
        QTest::addColumn<bool>("join");
        QTest::newRow("as captured") << false;
        QTest::newRow("soft wraps joined") << true;
    }

    void historyJoinedWhenAsked()
    {
        QFETCH(bool, join);
        m_defaults->setValue(QString::fromLatin1(TerminalHistoryPager::deHardWrapKey), join);
        // The first line is a two-character marker and 78 characters of text, 80 in all, so it
        // fills the 80 columns and its break looks like a wrap. Joining replaces the line break
        // and the two-space indent with one space.
        const QByteArray wrapped = QStringLiteral("\u23fa ").toUtf8() + QByteArray("abcd ").repeated(16).left(78) + "\r\n  tail";
        m_rig->terminal->setGreeting(wrapped, "$ ");
        auto c = coordinator(QStringLiteral("%3"), 7, environment());
        QSignalSpy chunks(c.get(), &MacRealTerminalWebViewCoordinator::historyChunk);
        QSignalSpy ends(c.get(), &MacRealTerminalWebViewCoordinator::historyEnded);
        c->pageDidLoad();
        QVERIFY(TestWait::until([&] { return ends.size() == 1; }, 10000));
        QCOMPARE(chunks.size(), 1);
        const QByteArray expected = join ? QStringLiteral("\u23fa ").toUtf8() + QByteArray("abcd ").repeated(16).left(78) + " tail"
                                         : wrapped;
        // With the setting off the bytes must arrive unchanged, line break and indent included.
        QCOMPARE(chunks.first().at(0).toByteArray(), expected);
        QCOMPARE(chunks.first().at(1).toLongLong(), 1LL);
    }

    void historyJoinRunsAside_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("frames after it wait for it")
            << QString() << QStringList{QStringLiteral("history 1"), QStringLiteral("end 1"), QStringLiteral("output 1")};
        QTest::newRow("a pause drops it") << QStringLiteral("pause") << QStringList();
        QTest::newRow("a new attach drops it")
            << QStringLiteral("new attach")
            << QStringList{QStringLiteral("history 2"), QStringLiteral("end 2"), QStringLiteral("output 2")};
    }

    // The join runs on the thread pool, so frames can arrive while it is pending. Order must hold:
    // output received after the history waits for it. A pause or a new attach makes the pending
    // result stale, and then nothing of generation 1 reaches the page.
    void historyJoinRunsAside()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QStringList, calls);
        m_defaults->setValue(QString::fromLatin1(TerminalHistoryPager::deHardWrapKey), true);
        const QByteArray wrapped = QStringLiteral("\u23fa ").toUtf8() + QByteArray("abcd ").repeated(16).left(78) + "\r\n  tail";
        m_rig->terminal->setGreeting(wrapped, "$ ");
        auto c = coordinator(QStringLiteral("%3"), 7, environment());
        PageCallLog page;
        page.watch(*c);
        // Created before the page loads, so the pool's thread is already taken when the history
        // comes in and the join has to queue.
        HeldThreadPool pool;
        c->pageDidLoad();
        // Ready, then the history, its end and output: the join waits for the pool, and so does the output.
        QVERIFY(waitForState(*c, MacRealTermState::Kind::Ready));
        TestWait::run(300);
        // The coordinator is ready and the greeting has had 300 ms to arrive, yet the page has
        // received nothing, not even the output that needs no joining.
        QVERIFY2(page.calls.isEmpty(), qPrintable(page.calls.join(u',')));

        if (meanwhile == QLatin1String("pause")) {
            c->reconcile(false);
        } else if (meanwhile == QLatin1String("new attach")) {
            c->openSession();
            QVERIFY(waitForRelayAttaches(2));
            QVERIFY(waitForState(*c, MacRealTermState::Kind::Ready));
        }
        pool.release();
        // Waits for the pool alone. The result still has to come back through the event loop,
        // which the waits below keep running.
        QThreadPool::globalInstance()->waitForDone();
        // When no call is expected there is nothing to wait for, so a fixed pause gives a wrong
        // one time to show up.
        if (calls.isEmpty())
            TestWait::run(300);
        else
            QVERIFY(TestWait::until([&] { return page.calls.size() >= calls.size(); }, 10000));
        QCOMPARE(page.calls, calls);
        for (const QByteArray &chunk : page.chunks)
            QCOMPARE(chunk, QStringLiteral("\u23fa ").toUtf8() + QByteArray("abcd ").repeated(16).left(78) + " tail");
    }

    // Joining needs the whole history in memory, so there is a limit. Past it the history passes
    // through as received, even the paragraph at the start that would have been joined had it come
    // alone.
    void historyPastTheCapGoesUnjoined()
    {
        m_defaults->setValue(QString::fromLatin1(TerminalHistoryPager::deHardWrapKey), true);
        // A joinable paragraph, then more scroll-back than is ever held for joining.
        QByteArray history = QStringLiteral("\u23fa ").toUtf8() + QByteArray("abcd ").repeated(16).left(78) + "\r\n  tail\r\n";
        // The loop stops at the first size above the capacity, so the history exceeds it by less
        // than one line.
        while (history.size() <= HistoryJoinBuffer::defaultCapacity)
            history += "$ make all 2>&1 | tee build.log\r\n";
        m_rig->terminal->setGreeting(history, "$ ");
        auto c = coordinator(QStringLiteral("%3"), 7, environment());
        PageCallLog page;
        page.watch(*c);
        c->pageDidLoad();
        QVERIFY(TestWait::until([&] { return page.calls.contains(QStringLiteral("output 1")); }, 20000));
        QCOMPARE(page.calls.last(), QStringLiteral("output 1"));
        QCOMPARE(page.calls.at(page.calls.size() - 2), QStringLiteral("end 1"));
        // As it came.
        QCOMPARE(page.chunks.join(), history);
    }

    void olderHistoryFromTheConversation()
    {
        m_defaults->setValue(QString::fromLatin1(TerminalHistoryPager::rewrapKey), true);
        nlohmann::json turns = nlohmann::json::array();
        // Lines each turn takes up when rendered, oldest first. The last two make 120 + 140 = 260,
        // which covers the 250 lines the page already has, so the older page is the first two: 100
        // + 100 = 200.
        for (int lines : {100, 100, 140, 120}) {
            std::string text;
            // Two fewer than the turn's line count, because the rendered turn adds two lines of
            // its own, the heading "── assistant ──" among them.
            for (int i = 0; i < lines - 2; ++i)
                text += (i ? "\n" : "") + std::string("turn line ") + std::to_string(i);
            turns.push_back({{"turnId", "t" + std::to_string(lines)},
                             {"role", "assistant"},
                             {"blocks", nlohmann::json::array({{{"type", "text"}, {"text", text}}})}});
        }
        m_rig->terminal->serveConversation(turns);
        auto c = readyRelayPane(QStringLiteral("%2"));
        QVERIFY(c);
        QSignalSpy chunks(c.get(), &MacRealTerminalWebViewCoordinator::olderHistoryChunk);
        QSignalSpy ends(c.get(), &MacRealTerminalWebViewCoordinator::olderHistoryEnded);

        // Two requests at once get one page: the turns before the last 250 lines.
        c->requestOlderHistory();
        c->requestOlderHistory();
        QVERIFY(TestWait::until([&] { return ends.size() == 1; }, 10000));
        // Leaves time for a second answer, so the count of one below means that the two requests
        // were merged.
        TestWait::run(200);
        QCOMPARE(ends.size(), 1);
        QCOMPARE(chunks.size(), 1);
        QCOMPARE(ends.first(), (QVariantList{true, 200LL}));
        QVERIFY(chunks.first().at(0).toByteArray().startsWith("── assistant ──\r\nturn line 0\r\n"));
        QCOMPARE(m_rig->peer.count("GET", "/api/conversation"), 1);

        // Served once per attach: the next request is answered at once, without the relay or the transport.
        c->requestOlderHistory();
        // Compared without waiting, because this answer is given within the call. It reports 0
        // lines, and the fetch count stays at one.
        QCOMPARE(ends.size(), 2);
        QCOMPARE(ends.last(), (QVariantList{true, 0LL}));
        QCOMPARE(m_rig->peer.count("GET", "/api/conversation"), 1);
        // The conversation was enough, so the transport was not asked. In the fallback test below
        // the same kind of frame appears once per first request.
        QVERIFY(m_rig->terminal->lastAttach()->framesOf(12).isEmpty());
    }

    void olderHistoryFallsBackToTheTransport_data()
    {
        QTest::addColumn<QString>("relay");
        QTest::newRow("too little conversation for a page") << QStringLiteral("short");
        QTest::newRow("the conversation fetch fails") << QStringLiteral("fails");
        QTest::newRow("rewrap off") << QStringLiteral("off");
    }

    // Older history has two sources, the conversation and then the transport. In each row the
    // first yields nothing usable, because it is too short, fails with status 500 or is switched
    // off, and the transport's line must reach the page instead.
    void olderHistoryFallsBackToTheTransport()
    {
        QFETCH(QString, relay);
        m_defaults->setValue(QString::fromLatin1(TerminalHistoryPager::rewrapKey), relay != QLatin1String("off"));
        if (relay == QLatin1String("fails"))
            m_rig->terminal->failConversation(500);
        else
            m_rig->terminal->serveConversation(nlohmann::json::array(
                {{{"role", "user"}, {"blocks", nlohmann::json::array({{{"type", "text"}, {"text", "hi"}}})}}}));
        auto c = readyRelayPane(QStringLiteral("%2"));
        QVERIFY(c);
        QSignalSpy chunks(c.get(), &MacRealTerminalWebViewCoordinator::olderHistoryChunk);
        QSignalSpy ends(c.get(), &MacRealTerminalWebViewCoordinator::olderHistoryEnded);
        c->requestOlderHistory();
        QVERIFY(TestWait::until([&] { return ends.size() == 1; }, 10000));
        QCOMPARE(m_rig->terminal->lastAttach()->framesOf(12).size(), 1);
        QCOMPARE(chunks.first().at(0).toByteArray(), QByteArray("older relay line\r\n"));
        // Nothing was served from the conversation, so the next request asks again.
        c->requestOlderHistory();
        QVERIFY(TestWait::until([&] { return ends.size() == 2; }, 10000));
        // Falling back does not count as served, so the second request fetches the conversation
        // again, two fetches in all. With the setting off no fetch is made.
        QCOMPARE(m_rig->peer.count("GET", "/api/conversation"), relay == QLatin1String("off") ? 0 : 2);

        // Without a transport the page still gets an answer.
        c->reconcile(false);
        m_defaults->setValue(QString::fromLatin1(TerminalHistoryPager::rewrapKey), false);
        c->requestOlderHistory();
        // The paused coordinator has no transport, yet it answers within the call with 0 lines, so
        // a page waiting for the end of its request is not left hanging.
        QCOMPARE(ends.size(), 3);
        QCOMPARE(ends.last(), (QVariantList{true, 0LL}));
    }

    void insecureCustomRelayIsRefused()
    {
        // A custom relay with a plain http address, set before the coordinator is built.
        m_rig->settings.setEndpoint(RelayEndpoint::custom(QStringLiteral("http://relay.example.com")));
        auto c = coordinator(QStringLiteral("%2"), 7, environment());
        c->pageDidLoad();
        QVERIFY(waitForState(*c, MacRealTermState::Kind::Failed));
        QVERIFY2(c->state().message().startsWith(QLatin1String("This relay is reached without encryption")),
                 qPrintable(c->state().message()));
        // The refusal comes before a connection is made: there is no transport, and the peer has
        // seen no attach request.
        QVERIFY(c->transport() == nullptr);
        QCOMPARE(m_rig->peer.count("WEBSOCKET", "/api/terminal/attach"), 0);
    }
};

VORLIX_TEST_MAIN_CORE(AttachCoordinatorTest)
#include "AttachCoordinatorTest.moc"
