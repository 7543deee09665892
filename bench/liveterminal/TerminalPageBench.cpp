// The terminal's output path beside its floor, in one offscreen web view:
// - delivery: 12 MB of coloured terminal output in 4 KiB output frames
//   through TerminalFrameDelivery, the page-script queue and the page stream,
//   until the page's __termWrite has received every byte. xterm's share of
//   the page's feed is held meanwhile (and let go after), so the path is
//   measured on its own rather than against xterm for the page's one thread;
// - floor: xterm.js parsing the same 12 MB in the same page.
// Ends with "ratio terminal_write_vs_xterm_parse VALUE": delivery time over
// parse time (median over median); at most 0.5 means the page receives
// output at least twice as fast as xterm can parse it.

#include "TerminalViewWindow.h"

#include "support/InterleavedPairs.h"
#include "support/OffscreenRun.h"
#include "support/TempHome.h"
#include "support/TestWait.h"

#include <benchmark/benchmark.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonObject>
#include <QTest>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>


namespace {

TerminalViewWindow *g_view = nullptr;

const QByteArray &stream()
{
    static const QByteArray bytes = [] {
        QByteArray out;
        out.reserve(12 * 1000 * 1000 + 256);
        for (int i = 0; out.size() < 12 * 1000 * 1000; ++i) {
            out += "\x1b[32m" + QByteArray::number(i) + "\x1b[0m src/module_" + QByteArray::number(i % 97)
                + ".cpp:" + QByteArray::number(i % 1000) + ": \x1b[1;33mwarning:\x1b[0m unused variable 'x"
                + QByteArray::number(i % 13) + "' [-Wunused-variable] — ünïcödé ✓\r\n";
        }
        out.truncate(12 * 1000 * 1000);
        return out;
    }();
    return bytes;
}

qint64 statsValue(const char *key)
{
    return qint64(g_view->deliveryStats().value(QLatin1String(key)).toDouble());
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (done())
            return true;
        TestWait::run(2);
    }
    return false;
}

// Delivers the stream once; the seconds until the page had all of it, or a
// negative value when it did not get there.
double deliverOnce()
{
    const QByteArray &bytes = stream();
    waitUntil([] { return statsValue("backlog") == 0; }, 60000);
    g_view->resetDeliveryStats(false);
    g_view->evaluate(TerminalPageCall::function(QStringLiteral("__termHoldFeed"), {QStringLiteral("true")}));
    QElapsedTimer timer;
    timer.start();
    for (qsizetype at = 0; at < bytes.size(); at += 4096) {
        g_view->delivery().output(bytes.mid(at, 4096), 1, std::nullopt);
        if ((at / 4096) % 256 == 255)
            QCoreApplication::processEvents();
    }
    const bool received = waitUntil([&] { return statsValue("bytes") >= bytes.size(); }, 60000);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    g_view->evaluate(TerminalPageCall::function(QStringLiteral("__termHoldFeed"), {QStringLiteral("false")}));
    return received ? seconds : -1;
}

// Has xterm parse the stream once on a terminal of its own; the seconds it
// took, or a negative value.
double parseOnce()
{
    static const QString base64 = QLatin1Char('"') + QString::fromLatin1(stream().toBase64()) + QLatin1Char('"');
    waitUntil([] { return statsValue("backlog") == 0; }, 60000);
    g_view->evaluate(TerminalPageCall::function(QStringLiteral("__termMeasureParse"), {base64, QStringLiteral("1")}),
                     std::chrono::seconds(60));
    double elapsedMs = -1;
    waitUntil(
        [&] {
            elapsedMs = g_view->evaluate(TerminalPageCall::function(QStringLiteral("__termParseMeasurement"))).toDouble();
            return elapsedMs >= 0;
        },
        60000);
    return elapsedMs / 1000.0;
}

void BM_DeliverToPage(benchmark::State &state)
{
    for (auto _ : state) {
        const double seconds = deliverOnce();
        if (seconds < 0) {
            state.SkipWithError("the page did not receive the stream");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * stream().size());
}

void BM_XtermParse(benchmark::State &state)
{
    for (auto _ : state) {
        const double seconds = parseOnce();
        if (seconds < 0) {
            state.SkipWithError("xterm did not finish parsing");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * stream().size());
}

// One untimed round of each first warms the page's compiler and the stream.
BENCHMARK(BM_DeliverToPage)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XtermParse)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    runOffscreen();
    TempHome home;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);
    QtWebEngineQuick::initialize();
    QGuiApplication app(argc, argv);

    auto view = std::make_unique<TerminalViewWindow>();
    if (!view->waitForPage()) {
        std::fprintf(stderr, "terminal page did not start: %s\n", qPrintable(view->error()));
        return 1;
    }
    view->delivery().ready(160, 48, QStringLiteral("takeover"), 1, {}, false);
    g_view = view.get();
    if (!waitUntil([] { return g_view->host().usesStream(); }, 10000))
        std::fprintf(stderr, "the page stream did not connect; measuring the script way in\n");
    deliverOnce();
    parseOnce();

    const int status = InterleavedPairs::run(
        argc, argv, {{"terminal_write_vs_xterm_parse", "BM_DeliverToPage", "BM_XtermParse"}}, 9);
    g_view = nullptr;
    return status;
}
