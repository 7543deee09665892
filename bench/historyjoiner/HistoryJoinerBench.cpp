// Joining the soft wraps of a 4 MiB agent scroll-back the way a terminal view
// does when de-hard-wrapping is on (UTF-8 in, joined, UTF-8 out), beside its
// floor: the same bytes decoded, scanned once for line breaks and encoded
// again. Ends with "ratio history_join_vs_scan VALUE" (the median over
// alternating runs of the join's time over the scan's) and the join's
// throughput in MB/s.

#include <LiveTerminalCore/HistoryHardWrapJoiner.h>

#include <benchmark/benchmark.h>

#include "support/InterleavedPairs.h"

#include <QByteArray>
#include <QString>

#include <cstdio>

namespace {

constexpr qsizetype kScrollBackBytes = 4 * 1024 * 1024;

// Words filling `width` columns.
QByteArray words(int width, int seed)
{
    static const char *pool[] = {"the", "parser", "keeps", "every", "escape", "sequence", "intact", "while",
                                 "lines", "that", "wrapped", "at", "width", "are", "joined", "again"};
    QByteArray out;
    int n = seed;
    while (out.size() < width) {
        if (!out.isEmpty())
            out += ' ';
        out += pool[n++ % std::size(pool)];
    }
    return out.left(width);
}

// An agent session as a pane capture holds it: assistant paragraphs wrapped
// at 80 columns (some padded to the full width), user input, tool output,
// fenced code, tables, colour escapes and window titles.
const QByteArray &scrollBack()
{
    static const QByteArray text = [] {
        QByteArray out;
        out.reserve(kScrollBackBytes + 1024);
        int n = 0;
        while (out.size() < kScrollBackBytes) {
            out += "\xe2\x9d\xaf " + words(60, n) + "\r\n\r\n";
            out += "\xe2\x8f\xba " + words(78, n + 1) + "\r\n";
            for (int i = 0; i < 4; ++i)
                out += "  " + words(78, n + i + 2) + "\r\n";
            out += "  " + words(30, n) + ".\r\n\r\n";
            out += "\xe2\x8f\xba " + words(70, n + 3) + QByteArray(8, ' ') + "\r\n";
            out += "  " + words(70, n + 4) + QByteArray(8, ' ') + "\r\n\r\n";
            out += "\xe2\x8f\xba \x1b[1mBash\x1b[0m(make test -j8)\r\n";
            out += "  \xe2\x8e\xbf  \x1b[32mpassed\x1b[0m " + QByteArray::number(n) + " tests\r\n";
            out += "  ```\r\n  int main() { return 0; }\r\n  ```\r\n";
            out += "  | case | result |\r\n  |------|--------|\r\n";
            out += "\x1b]0;agent " + QByteArray::number(n) + "\x07\r\n";
            ++n;
        }
        return out;
    }();
    return text;
}

void BM_HistoryJoin(benchmark::State &state)
{
    const QByteArray &bytes = scrollBack();
    for (auto _ : state) {
        const QByteArray joined = HistoryHardWrapJoiner::joinText(QString::fromUtf8(bytes)).toUtf8();
        benchmark::DoNotOptimize(joined.constData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

void BM_ScanFloor(benchmark::State &state)
{
    const QByteArray &bytes = scrollBack();
    for (auto _ : state) {
        const QString text = QString::fromUtf8(bytes);
        qsizetype breaks = 0;
        for (const QChar c : text)
            breaks += c == QLatin1Char('\n');
        const QByteArray again = text.toUtf8();
        benchmark::DoNotOptimize(breaks);
        benchmark::DoNotOptimize(again.constData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

BENCHMARK(BM_HistoryJoin)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanFloor)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    std::map<std::string, double> medians;
    const int status =
        InterleavedPairs::run(argc, argv, {{"history_join_vs_scan", "BM_HistoryJoin", "BM_ScanFloor"}}, 5, &medians);
    const auto it = medians.find("BM_HistoryJoin");
    if (it != medians.end() && it->second > 0) {
        // The median is in the benchmark's unit, milliseconds.
        std::printf("throughput history_join_mb_per_s %.1f\n", double(scrollBack().size()) / 1e6 / (it->second / 1e3));
    }
    return status;
}
