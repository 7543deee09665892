// Opening a pane in the app as its composition root builds it, beside the
// bare attach of the same pane, on the reference daemon over real tmux:
// - open: the user picks another pane in the Live Terminal (as a sidebar
//   click does, a moment after the last one showed), until its page reports
//   the first readable frame (every open is sampled, so the page reports it);
// - floor: a "terminal-attach" of the same pane on a plain control client,
//   until its first frame arrives;
// - switch back: the same, back and forth between two panes (each shows the
//   page it kept while it attaches again), beside the same floor;
// - output: 50 MB of `cat` in the shown pane, from the key that starts it
//   until the page has parsed every byte (the page's flow control engaged),
//   each byte checked against the file's (FNV-1a over what the page
//   received);
// - floor: the same `cat` in a pane of its own, read by a plain tmux control
//   client (tmux alone), each byte checked alike.
// - fair floor of both opens: xterm.js alone (the page's own npm files) in
//   one bare Qt WebEngine view, loaded ahead with a fresh terminal as the
//   app's spare page is, attached to the same panes by the same
//   "terminal-attach" transport, until xterm has drawn the first frame;
// Ends with "ratio open_first_frame_vs_bare_page VALUE" and
// "ratio switch_back_first_frame_vs_bare_page VALUE" (goal: at most 1.5),
// "ratio open_first_frame_vs_attach VALUE",
// "ratio switch_back_first_frame_vs_attach VALUE" and
// "ratio cat_50mb_parsed_vs_tmux VALUE", then
// "memory_mib" lines: this process's tree (the app, the harness and the web
// engine's processes) with one page, and with the shown page and the pages
// kept from the switches (goal: the live pane's 350 MiB RSS), then
// "count idle_hidden_control_connections N": the control connections the
// app made in 10 s with eight idle panes listed and its main window closed to
// the tray (goal: 0).

#include "support/AppFixture.h"
#include "support/AsyncWait.h"
#include "support/BareXtermPage.h"
#include "support/InterleavedPairs.h"
#include "support/OffscreenRun.h"
#include "support/TempHome.h"

#include <App/AppRendering.h>
#include <ControlPlaneCore/ControlPlaneClient.h>
#include <ControlPlaneCore/TerminalAttachSession.h>
#include <LiveTerminal/MacRealTerminalSurfaceStore.h>
#include <LiveTerminal/MacRealTerminalWebView.h>
#include <LiveTerminal/TerminalPageCall.h>
#include <LiveTerminal/TerminalPageHost.h>
#include <Panes/PaneListStore.h>

#include "support/DaemonFixture.h"
#include "support/TestWait.h"

#include "ProcessUsage.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QTest>

#include <cstdio>
#include <functional>
#include <memory>

#include <unistd.h>

namespace {

AppFixture *g_app = nullptr;
QStringList g_panes;
int g_next = 0;

// The output pair: the file `cat` prints, what a terminal receives of it (the
// tty turns each "\n" into "\r\n") and that's checksum; the pane the app shows
// and the pane tmux alone serves.
struct Flood {
    QString file;
    qint64 bytes = 0;
    quint32 fnv = 0;
    QString appPane;
    QString tmuxPane;
};
Flood g_flood;

quint32 fnv1a(const QByteArray &bytes, quint32 h = 0x811c9dc5)
{
    for (const char c : bytes)
        h = (h ^ quint8(c)) * 0x01000193u;
    return h;
}

// Writes about 50 MB of coloured compiler-like output; false when it cannot.
bool writeFlood(const QString &path)
{
    QByteArray out;
    out.reserve(50 * 1000 * 1000 + 256);
    for (int i = 0; out.size() < 50 * 1000 * 1000; ++i) {
        out += "\x1b[32m" + QByteArray::number(i) + "\x1b[0m src/module_" + QByteArray::number(i % 97) + ".cpp:"
            + QByteArray::number(i % 1000) + ": \x1b[1;33mwarning:\x1b[0m unused variable 'x" + QByteArray::number(i % 13)
            + "' [-Wunused-variable] — ünïcödé ✓\n";
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size())
        return false;
    QByteArray received = out;
    received.replace("\n", "\r\n");
    g_flood.file = path;
    g_flood.bytes = received.size();
    g_flood.fnv = fnv1a(received);
    return true;
}

// A pane that prints the file once for every Enter it is sent, echoing nothing.
QString newFloodPane(const QString &session)
{
    return AppFixture::tmux({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-s"), session,
                             QStringLiteral("-x"), QStringLiteral("120"), QStringLiteral("-y"), QStringLiteral("32"),
                             QStringLiteral("-P"), QStringLiteral("-F"), QStringLiteral("#{pane_id}"),
                             QStringLiteral("stty -echo; while read line; do cat '%1'; done").arg(g_flood.file)});
}

// This process's tree: the app, the harness and the web engine's processes.
void printMemory(const char *what)
{
    const ProcessUsage::Memory memory = ProcessUsage::treeMemory(::getpid());
    std::printf("memory_mib %s rss %.1f pss %.1f (%zu processes)\n", what, memory.rssMiB, memory.pssMiB,
                ProcessUsage::tree(::getpid()).size());
    std::fflush(stdout);
}

void startFlood(const QString &pane)
{
    AppFixture::tmux({QStringLiteral("send-keys"), QStringLiteral("-t"), pane, QStringLiteral("Enter")});
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (done())
            return true;
        TestWait::run(1);
    }
    return false;
}

// The pane after the shown one, in turn.
QString nextPane()
{
    const QString shown = g_app->context().liveTerminalModel.selectedPaneIdText();
    QString pane;
    do {
        pane = g_panes.at(g_next++ % g_panes.size());
    } while (pane == shown);
    return pane;
}

constexpr int userPauseMs = 400;

// Times the user's pick of each pane `next` names until its page reports the first readable frame.
void timeOpens(benchmark::State &state, const std::function<QString()> &next)
{
    AppContext &context = g_app->context();
    for (auto _ : state) {
        // A user's pace: the next pick comes a moment after the last pane showed.
        TestWait::run(userPauseMs);
        const QString pane = next();
        QElapsedTimer timer;
        timer.start();
        context.liveTerminalModel.selectPane(pane, true);
        const bool painted = waitUntil(
            [&] {
                const auto &sample = context.openSelection.selectedSample();
                return context.openSelection.selectedPane() == pane && sample && sample->reported;
            },
            20000);
        if (!painted) {
            state.SkipWithError("the page never reported its first frame");
            break;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}

void BM_OpenToFirstFrame(benchmark::State &state)
{
    timeOpens(state, nextPane);
}

// Back and forth between two panes: each shows a page it kept, attaching again.
void BM_SwitchBackToFirstFrame(benchmark::State &state)
{
    timeOpens(state, [] {
        return g_app->context().liveTerminalModel.selectedPaneIdText() == g_panes.at(0) ? g_panes.at(1) : g_panes.at(0);
    });
}

void BM_BareAttach(benchmark::State &state)
{
    ControlPlaneClient client(ControlPlaneClient::defaultSocketPath(), std::nullopt,
                              ControlPlaneClient::kStandardRequestTimeout);
    for (auto _ : state) {
        const QString pane = nextPane();
        QElapsedTimer timer;
        timer.start();
        std::shared_ptr<TerminalAttachSession> session =
            client.terminalAttach(pane, 100, 40, QStringLiteral("takeover"), true, 500, false, std::nullopt, {});
        bool arrived = false;
        auto reader = [](std::shared_ptr<TerminalAttachSession> s, bool *done) -> QCoro::Task<> {
            try {
                auto next = s->events().next();
                co_await next;
            } catch (...) {
            }
            *done = true;
        }(session, &arrived);
        if (!waitUntil([&] { return arrived; }, 20000)) {
            state.SkipWithError("no frame from the daemon");
            break;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        session->detach();
    }
}

// The fair floor's page: one terminal of the attach's size, nothing else.
// fresh() makes a new terminal (as the app's spare page holds one); draw()
// writes a frame's bytes and logs "drew" once xterm has drawn them.
QByteArray barePage()
{
    return bareXtermPage(R"(
let term = null;
function fresh() {
  if (term)
    term.dispose();
  term = new Terminal({ cols: 100, rows: 40, scrollback: 1000, cursorBlink: false, allowTransparency: true,
    theme: { background: '#00000000', foreground: '#E6E8EC' } });
  term.open(document.getElementById('t'));
  console.log('fresh');
}
function draw(base64) {
  const text = atob(base64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; ++i)
    bytes[i] = text.charCodeAt(i);
  let wrote = false;
  const rendered = term.onRender(function () {
    if (wrote) {
      rendered.dispose();
      console.log('drew');
    }
  });
  term.write(bytes, function () { wrote = true; });
}
fresh();
)");
}

// One bare Qt WebEngine view of the Live Terminal's size showing barePage().
class BareXtermView {
public:
    bool load()
    {
        m_engine.setInitialProperties({{QStringLiteral("page"), QString::fromUtf8(barePage())}});
        m_engine.loadData(R"(
import QtQuick
import QtWebEngine
Window {
    required property string page
    property int fresh: 0
    property int drew: 0
    function run(script) { view.runJavaScript(script) }
    width: 1040; height: 660; visible: true; color: "black"
    WebEngineView {
        id: view
        anchors.fill: parent
        settings.localContentCanAccessFileUrls: true
        Component.onCompleted: loadHtml(page, "file:///bare-xterm.html")
        onJavaScriptConsoleMessage: function (level, message) {
            if (message === "fresh")
                ++fresh
            else if (message === "drew")
                ++drew
        }
    }
}
)");
        m_window = m_engine.rootObjects().value(0);
        return m_window && waitUntil([&] { return count("fresh") > 0; }, 30000);
    }

    // A new terminal, made before the clock starts (the spare page's state).
    bool fresh()
    {
        const int before = count("fresh");
        run(QStringLiteral("fresh()"));
        return waitUntil([&] { return count("fresh") > before; }, 10000);
    }
    int drawn() const { return count("drew"); }
    void draw(const QByteArray &bytes)
    {
        run(QStringLiteral("draw('%1')").arg(QString::fromLatin1(bytes.toBase64())));
    }

private:
    int count(const char *name) const { return m_window->property(name).toInt(); }
    void run(const QString &script)
    {
        QMetaObject::invokeMethod(m_window, "run", Q_ARG(QVariant, script));
    }

    QQmlApplicationEngine m_engine;
    QObject *m_window = nullptr;
};
BareXtermView *g_bare = nullptr;

// The fair floor: the attach of the next pane until the bare page has drawn its first frame.
void BM_BarePageFirstFrame(benchmark::State &state)
{
    ControlPlaneClient client(ControlPlaneClient::defaultSocketPath(), std::nullopt,
                              ControlPlaneClient::kStandardRequestTimeout);
    for (auto _ : state) {
        if (!g_bare->fresh()) {
            state.SkipWithError("the bare page made no terminal");
            break;
        }
        TestWait::run(userPauseMs);
        const QString pane = nextPane();
        const int drawn = g_bare->drawn();
        QElapsedTimer timer;
        timer.start();
        std::shared_ptr<TerminalAttachSession> session =
            client.terminalAttach(pane, 100, 40, QStringLiteral("takeover"), true, 500, false, std::nullopt, {});
        auto reader = [](std::shared_ptr<TerminalAttachSession> s) -> QCoro::Task<> {
            try {
                auto next = s->events().next();
                const std::optional<QByteArray> frame = co_await next;
                if (frame && g_bare)
                    g_bare->draw(*frame);
            } catch (...) {
            }
        }(session);
        if (!waitUntil([&] { return g_bare->drawn() > drawn; }, 20000)) {
            state.SkipWithError("the bare page drew no frame");
            break;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        session->detach();
    }
}

MacRealTerminalSurfaceStore *shownStore()
{
    QQuickItem *live = g_app->item(QStringLiteral("liveTerminal"));
    return live ? live->property("store").value<MacRealTerminalSurfaceStore *>() : nullptr;
}

QJsonObject pageStats(MacRealTerminalSurfaceStore *store)
{
    const QVariant text = AsyncWait::wait(
        store->view()->host()->evaluate(TerminalPageCall::function(QStringLiteral("__termDeliveryStats"))),
        std::chrono::seconds(30));
    return QJsonDocument::fromJson(text.toString().toUtf8()).object();
}

void BM_CatParsedByPage(benchmark::State &state)
{
    AppContext &context = g_app->context();
    for (auto _ : state) {
        // The flood pane shown and settled, its page counting afresh.
        context.liveTerminalModel.selectPane(g_flood.appPane, true);
        MacRealTerminalSurfaceStore *store = nullptr;
        const bool shown = waitUntil(
            [&] {
                const auto &sample = context.openSelection.selectedSample();
                store = shownStore();
                return context.openSelection.selectedPane() == g_flood.appPane && sample && sample->reported && store
                    && store->view()->coordinator()->paneId() == g_flood.appPane;
            },
            20000);
        if (!shown) {
            state.SkipWithError("the flood pane did not show");
            break;
        }
        TestWait::run(300);
        AsyncWait::wait(store->view()->host()->evaluate(
                            TerminalPageCall::function(QStringLiteral("__termDeliveryStatsReset"), {QStringLiteral("true")})),
                        std::chrono::seconds(30));
        QElapsedTimer timer;
        timer.start();
        startFlood(g_flood.appPane);
        QJsonObject stats;
        const bool parsed = waitUntil(
            [&] {
                stats = pageStats(store);
                return stats.value(QLatin1String("parsed")).toDouble() >= double(g_flood.bytes);
            },
            300000);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (!parsed) {
            state.SkipWithError("the page did not parse the whole output");
            break;
        }
        if (qint64(stats.value(QLatin1String("bytes")).toDouble()) != g_flood.bytes
            || quint32(stats.value(QLatin1String("fnv")).toDouble()) != g_flood.fnv) {
            state.SkipWithError("the page received other bytes than the file's");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

// Reads a tmux control client's output of `pane` until `total` bytes came;
// their checksum, or none when the client ended first or took too long.
std::optional<quint32> readControlOutput(QProcess &client, const QString &pane, qint64 total, int timeoutMs)
{
    const QByteArray prefix = "%output " + pane.toLatin1() + ' ';
    QByteArray buffer;
    qint64 received = 0;
    quint32 h = 0x811c9dc5;
    QDeadlineTimer deadline(timeoutMs);
    while (received < total && !deadline.hasExpired()) {
        if (!client.waitForReadyRead(100) && client.state() != QProcess::Running)
            return std::nullopt;
        buffer += client.readAllStandardOutput();
        qsizetype start = 0;
        for (qsizetype nl; (nl = buffer.indexOf('\n', start)) >= 0; start = nl + 1) {
            if (!QByteArrayView(buffer).sliced(start, nl - start).startsWith(prefix))
                continue;
            for (qsizetype i = start + prefix.size(); i < nl; ++i) {
                char c = buffer.at(i);
                if (c == '\\' && i + 3 < nl + 1) {
                    c = char(((buffer.at(i + 1) - '0') << 6) | ((buffer.at(i + 2) - '0') << 3) | (buffer.at(i + 3) - '0'));
                    i += 3;
                }
                h = (h ^ quint8(c)) * 0x01000193u;
                ++received;
            }
        }
        buffer.remove(0, start);
    }
    if (received != total)
        return std::nullopt;
    return h;
}

void BM_CatThroughTmux(benchmark::State &state)
{
    for (auto _ : state) {
        QProcess client;
        client.setStandardErrorFile(QProcess::nullDevice());
        client.start(QStringLiteral("tmux"), {QStringLiteral("-S"), DaemonFixture::tmuxSocket(), QStringLiteral("-C"),
                                              QStringLiteral("attach-session"), QStringLiteral("-f"),
                                              QStringLiteral("ignore-size"), QStringLiteral("-t"), QStringLiteral("tmuxflood")});
        if (!client.waitForStarted(5000)) {
            state.SkipWithError("no tmux control client");
            break;
        }
        // Past the attach's own lines.
        client.waitForReadyRead(2000);
        TestWait::run(300);
        client.readAllStandardOutput();
        QElapsedTimer timer;
        timer.start();
        startFlood(g_flood.tmuxPane);
        const std::optional<quint32> checksum = readControlOutput(client, g_flood.tmuxPane, g_flood.bytes, 300000);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        client.closeWriteChannel();
        client.kill();
        client.waitForFinished(5000);
        if (!checksum || *checksum != g_flood.fnv) {
            state.SkipWithError("tmux delivered other bytes than the file's");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

BENCHMARK(BM_OpenToFirstFrame)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareAttach)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BarePageFirstFrame)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchBackToFirstFrame)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatParsedByPage)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatThroughTmux)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Control connections from this process in `seconds`, the main window closed.
int idleHiddenConnections(int seconds)
{
    g_app->closeMainWindow();
    TestWait::run(1500);
    const QString line = QStringLiteral("control connection from pid %1").arg(QCoreApplication::applicationPid());
    const auto count = [&] { return int(g_app->daemon().fixture().log().count(line)); };
    const int before = count();
    TestWait::run(seconds * 1000);
    return count() - before;
}

} // namespace

int main(int argc, char **argv)
{
    runOffscreen();
    qputenv("VORLIX_DAEMON_BIN", VORLIX_DAEMON_BIN);
    TempHome home;
    // The app's own renderer and web engine set-up: its pages share one renderer process.
    prepareAppRendering();
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);

    AppFixture::Options options;
    options.openSampleRandom = [] { return quint64(0x1000); };  // every open is sampled
    AppFixture fixture(options);
    QString why;
    if (!fixture.start(&why)) {
        std::fprintf(stderr, "the app did not start: %s\n", qPrintable(why));
        return 1;
    }
    g_app = &fixture;
    for (int i = 0; i < 8; ++i)
        g_panes << fixture.newShellSession(QStringLiteral("bench%1").arg(i));
    if (!writeFlood(home.path(QStringLiteral("flood.txt")))) {
        std::fprintf(stderr, "the output file could not be written\n");
        return 1;
    }
    g_flood.appPane = newFloodPane(QStringLiteral("appflood"));
    g_flood.tmuxPane = newFloodPane(QStringLiteral("tmuxflood"));
    if (!fixture.showMainWindow()) {
        std::fprintf(stderr, "the main window did not show\n");
        return 1;
    }
    fixture.showSurface(QStringLiteral("terminal-viewer"));
    if (!waitUntil([&] { return fixture.context().liveTerminalModel.paneList()->orderedPaneIds().size() == 10; }, 20000)) {
        std::fprintf(stderr, "the Live Terminal did not list the panes\n");
        return 1;
    }
    // The page's engine warms up on the first open.
    fixture.context().liveTerminalModel.selectPane(g_panes.first(), true);
    waitUntil([&] { return fixture.context().openSelection.selectedSample() && fixture.context().openSelection.selectedSample()->reported; },
              20000);
    // Settled: what the app loads once a pane shows has loaded.
    TestWait::run(1500);
    printMemory("one_page");
    BareXtermView bare;
    if (!bare.load()) {
        std::fprintf(stderr, "the bare xterm.js page did not load\n");
        return 1;
    }
    g_bare = &bare;

    const int status = InterleavedPairs::run(argc, argv, {{"open_first_frame_vs_bare_page", "BM_OpenToFirstFrame", "BM_BarePageFirstFrame"},
                     {"switch_back_first_frame_vs_bare_page", "BM_SwitchBackToFirstFrame", "BM_BarePageFirstFrame"},
                     {"open_first_frame_vs_attach", "BM_OpenToFirstFrame", "BM_BareAttach"},
                     {"switch_back_first_frame_vs_attach", "BM_SwitchBackToFirstFrame", "BM_BareAttach"},
                     {"cat_50mb_parsed_vs_tmux", "BM_CatParsedByPage", "BM_CatThroughTmux"}},
        5);
    g_bare = nullptr;
    printMemory("shown_and_kept_pages");
    std::printf("count idle_hidden_control_connections %d\n", idleHiddenConnections(10));
    g_app = nullptr;
    return status;
}
