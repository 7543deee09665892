// Opening a pane in the app as its composition root builds it, beside the
// bare attach of the same pane, on the reference daemon over real tmux:
// - open: the user picks another pane in the Live Terminal (as a sidebar
//   click does), until its page reports the first readable frame (every open
//   is sampled, so the page reports it);
// - floor: a "terminal-attach" of the same pane on a plain control client,
//   until its first frame arrives.
// Ends with "ratio open_first_frame_vs_attach VALUE" (goal: at most 1.5), then
// "count idle_hidden_control_connections N": the control connections the
// app made in 10 s with eight idle panes listed and its main window closed to
// the tray (goal: 0).

#include "support/AppFixture.h"
#include "support/InterleavedPairs.h"
#include "support/TempHome.h"

#include <ControlPlaneCore/ControlPlaneClient.h>
#include <ControlPlaneCore/TerminalAttachSession.h>
#include <Panes/PaneListStore.h>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <cstdio>
#include <memory>

#include <unistd.h>

namespace {

AppFixture *g_app = nullptr;
QStringList g_panes;
int g_next = 0;

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (done())
            return true;
        QTest::qWait(1);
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

void BM_OpenToFirstFrame(benchmark::State &state)
{
    AppContext &context = g_app->context();
    for (auto _ : state) {
        const QString pane = nextPane();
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

BENCHMARK(BM_OpenToFirstFrame)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareAttach)->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);

// Control connections from this process in `seconds`, the main window closed.
int idleHiddenConnections(int seconds)
{
    g_app->closeMainWindow();
    QTest::qWait(1500);
    const QString line = QStringLiteral("control connection from pid %1").arg(QCoreApplication::applicationPid());
    const auto count = [&] { return int(g_app->daemon().fixture().log().count(line)); };
    const int before = count();
    QTest::qWait(seconds * 1000);
    return count() - before;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("VORLIX_DAEMON_BIN", VORLIX_DAEMON_BIN);
    TempHome home;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);
    QtWebEngineQuick::initialize();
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
    if (!fixture.showMainWindow()) {
        std::fprintf(stderr, "the main window did not show\n");
        return 1;
    }
    fixture.showSurface(QStringLiteral("terminal-viewer"));
    if (!waitUntil([&] { return fixture.context().liveTerminalModel.paneList()->orderedPaneIds().size() == 8; }, 20000)) {
        std::fprintf(stderr, "the Live Terminal did not list the panes\n");
        return 1;
    }
    // The page's engine warms up on the first open.
    fixture.context().liveTerminalModel.selectPane(g_panes.first(), true);
    waitUntil([&] { return fixture.context().openSelection.selectedSample() && fixture.context().openSelection.selectedSample()->reported; },
              20000);

    const int status = InterleavedPairs::run(argc, argv, {{"open_first_frame_vs_attach", "BM_OpenToFirstFrame", "BM_BareAttach"}}, 5);
    std::printf("count idle_hidden_control_connections %d\n", idleHiddenConnections(10));
    g_app = nullptr;
    return status;
}
