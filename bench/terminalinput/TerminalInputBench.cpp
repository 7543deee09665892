// Keystroke to "terminal-input" frame in the app process: a key event sent to
// a terminal view's item goes through the key capture, the encoder, the
// double-press filter, repeat throttle and composition fence, and the local
// transport, which writes the "terminal-input" request to the daemon's
// socket. The view is attached by the reference daemon to a real tmux pane.
// - keystroke: one synthetic key-down, from the event to the frame written;
// - floor: the transport writing the same bytes itself.
// Prints the distribution of 10,000 keystrokes (p50, p90, p99, max) and
// "ratio terminal_keystroke_vs_transport_write VALUE" (interleaved rounds).

#include "support/AsyncWait.h"
#include "support/DaemonFixture.h"
#include "support/InterleavedPairs.h"
#include "support/TempHome.h"
#include "support/TestWait.h"

#include <ControlPlaneCore/ControlPlaneClient.h>
#include <LiveTerminal/MacRealTerminalWebViewCoordinator.h>
#include <LiveTerminal/TerminalInputPath.h>
#include <LiveTerminal/TerminalKeyCapture.h>
#include <LiveTerminalCore/TerminalTransportClient.h>

#include <benchmark/benchmark.h>

#include <QCoroTask>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

struct Rig {
    MacRealTerminalWebViewCoordinator *coordinator = nullptr;
    TerminalInputPath *input = nullptr;
    QQuickItem *item = nullptr;
};
Rig g_rig;

// Keys that differ one from the next, so no press is a double press.
const int kKeys[] = {Qt::Key_A, Qt::Key_Left, Qt::Key_B, Qt::Key_Right};

double keystrokeNs(int index)
{
    const int key = kKeys[index % 4];
    const QString text = key == Qt::Key_A ? QStringLiteral("a") : key == Qt::Key_B ? QStringLiteral("b") : QString();
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    const auto start = std::chrono::steady_clock::now();
    QCoreApplication::sendEvent(g_rig.item, &event);
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

void drain(int index)
{
    // Let the socket flush now and then, as the event loop does between keys.
    if (index % 64 == 63)
        QCoreApplication::processEvents();
}

void BM_Keystroke(benchmark::State &state)
{
    int i = 0;
    for (auto _ : state) {
        keystrokeNs(i);
        drain(i++);
    }
}

void BM_TransportWrite(benchmark::State &state)
{
    const QByteArray bytes[] = {"a", "\x1b[D", "b", "\x1b[C"};
    int i = 0;
    for (auto _ : state) {
        g_rig.coordinator->transport()->sendInput(bytes[i % 4]);
        drain(i++);
    }
}

BENCHMARK(BM_Keystroke)->Iterations(2000);
BENCHMARK(BM_TransportWrite)->Iterations(2000);

} // namespace

int main(int argc, char **argv)
{
    TempHome home;
    if (qEnvironmentVariableIsEmpty("VORLIX_DAEMON_BIN"))
        qputenv("VORLIX_DAEMON_BIN", VORLIX_DAEMON_BIN_DEFAULT);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    DaemonFixture daemon;
    if (!daemon.start()) {
        std::fprintf(stderr, "daemon did not start: %s\n", qPrintable(daemon.log()));
        return 1;
    }
    ControlPlaneClient client(ControlPlaneClient::defaultSocketPath(), std::nullopt,
                              ControlPlaneClient::kStandardRequestTimeout);
    QString pane;
    try {
        pane = AsyncWait::wait(client.spawnShell());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "no pane: %s\n", error.what());
        return 1;
    }

    TerminalAttachEnvironment env = TerminalAttachEnvironment::standard();
    env.readDaemonToken = [] { return std::optional<QString>(); };
    MacRealTerminalWebViewCoordinator::Config config;
    config.paneId = pane;
    MacRealTerminalWebViewCoordinator coordinator(config, std::move(env));
    TerminalInputPath::Options options;
    options.paneId = pane;
    options.diagnostics = TerminalInputDiagnostics::underHome(QDir::homePath() + QStringLiteral("/.diag"), false);
    TerminalInputPath input(&coordinator, options);
    coordinator.reconcile(true);
    coordinator.pageDidLoad();
    if (!TestWait::until([&] { return coordinator.state().kind() == MacRealTermState::Kind::Ready; }, 20000)) {
        std::fprintf(stderr, "the pane did not attach\n");
        return 1;
    }
    // The pane runs `cat`, so what is typed only echoes.
    coordinator.transport()->sendInput("exec cat >/dev/null\r");
    TestWait::run(500);

    QQuickWindow window;
    window.resize(400, 300);
    auto *item = new QQuickItem(window.contentItem());
    item->setSize(QSizeF(400, 300));
    TerminalKeyCapture capture;
    capture.setView(item);
    capture.setInput(&input);
    window.show();
    item->forceActiveFocus();
    g_rig = {&coordinator, &input, item};

    // The distribution over 10,000 keystrokes.
    std::vector<double> samples;
    samples.reserve(10000);
    for (int i = 0; i < 10000; ++i) {
        samples.push_back(keystrokeNs(i));
        drain(i);
    }
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) { return samples[std::min(samples.size() - 1, size_t(q * double(samples.size())))] / 1000.0; };
    std::printf("keystroke_to_frame_us n=%zu p50=%.1f p90=%.1f p99=%.1f max=%.1f\n", samples.size(), at(0.5), at(0.9),
                at(0.99), samples.back() / 1000.0);

    const int status = InterleavedPairs::run(
        argc, argv, {{"terminal_keystroke_vs_transport_write", "BM_Keystroke", "BM_TransportWrite"}});
    std::printf("median_keystroke_within_1ms %s\n", at(0.5) <= 1000.0 ? "yes" : "no");

    coordinator.teardown();
    return status;
}
