// Converting a 10 MB coloured agent transcript the way the transcript canvas
// does (one call per line, UTF-8 decoding included), beside its floor: the
// least any conversion of the same lines does, each line decoded from UTF-8
// and scanned once for its escape sequences (CSI and OSC skipped, the printed
// characters counted). Ends with "ratio ansi_transcript_vs_decode_scan VALUE"
// (the median over alternating runs of the conversion's time over the
// floor's) and the conversion's throughput in MB/s. (A terminal emulator fed
// the same bytes is no floor: it drives a whole screen, which the conversion
// does not.)

#include <AnsiCore/AnsiParser.h>

#include <benchmark/benchmark.h>

#include "support/InterleavedPairs.h"

#include <QByteArray>
#include <QList>

#include <cstdio>

namespace {

constexpr qsizetype kTranscriptBytes = 10 * 1024 * 1024;

// An agent session's output: tool calls, test results, diffs, rules, titles,
// 256 and true colours, links and plain prose.
const QByteArray &transcript()
{
    static const QByteArray text = [] {
        const char *lines[] = {
            "\x1b[1m\x1b[38;2;215;119;87m\xe2\x8f\xba\x1b[0m \x1b[1mBash\x1b[0m(npm test -- --watch=false --filter=%d)",
            "  \xe2\x8e\xbf  \x1b[32m\xe2\x9c\x93\x1b[0m src/parser/case%d.test.ts \x1b[2m(12 tests)\x1b[22m \x1b[33m34ms\x1b[39m",
            "\x1b[38;5;244m\xe2\x94\x82\x1b[0m Running \x1b[36mtsc --noEmit\x1b[0m on package %d, see https://example.com/docs/build",
            "\x1b[31m-    const value = compute(input, %d);\x1b[0m",
            "\x1b[32m+    const value = await computeAsync(input, %d, { retries: 3 });\x1b[0m",
            ("\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80"
             "\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80 %d"),
            "\x1b]0;\xe2\x9c\xb3 Claude Code %d\x07\x1b[2K\x1b[1G\x1b[38;2;153;153;153m> \x1b[0mready for the next step",
            "The refactor keeps the public interface of module %d unchanged; callers need no edits and the tests pass.",
            "\x1b[1;33mwarning\x1b[0m: unused variable `tmp%d` \x1b[2m[-Wunused-variable]\x1b[0m",
            "\x1b[48;5;236m\x1b[38;5;252m  %d \x1b[0m \x1b[94mfn\x1b[0m \x1b[93mmain\x1b[0m() { \x1b[90m// entry\x1b[0m }",
        };
        QByteArray out;
        out.reserve(kTranscriptBytes + 256);
        int n = 0;
        char line[512];
        while (out.size() < kTranscriptBytes) {
            std::snprintf(line, sizeof line, lines[n % std::size(lines)], n);
            out += line;
            out += '\n';
            ++n;
        }
        return out;
    }();
    return text;
}

const QList<QByteArray> &transcriptLines()
{
    static const QList<QByteArray> lines = transcript().split('\n');
    return lines;
}

void BM_AnsiTranscript(benchmark::State &state)
{
    const QList<QByteArray> &lines = transcriptLines();
    const AnsiThemedColor foreground = AnsiThemedColor::themed(AnsiRgb::grey(0.15), AnsiRgb::grey(0.87));
    for (auto _ : state) {
        qsizetype runs = 0;
        for (const QByteArray &line : lines) {
            const AnsiStyledText styled =
                AnsiParser::attributedText(QString::fromUtf8(line), foreground, AnsiPalette::adaptive(), false);
            runs += styled.runs.size();
        }
        benchmark::DoNotOptimize(runs);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * transcript().size());
}

// The floor: decode each line and walk it once, skipping escape sequences.
void BM_DecodeAndScanFloor(benchmark::State &state)
{
    const QList<QByteArray> &lines = transcriptLines();
    for (auto _ : state) {
        qsizetype printed = 0;
        for (const QByteArray &line : lines) {
            const QString text = QString::fromUtf8(line);
            const QChar *at = text.constData();
            const QChar *end = at + text.size();
            while (at < end) {
                if (at->unicode() != 0x1b) {
                    ++printed;
                    ++at;
                    continue;
                }
                ++at;
                if (at < end && at->unicode() == '[') {
                    // CSI: parameters up to the final byte (0x40…0x7e).
                    ++at;
                    while (at < end && (at->unicode() < 0x40 || at->unicode() > 0x7e))
                        ++at;
                    ++at;
                } else if (at < end && at->unicode() == ']') {
                    // OSC: up to BEL or ST.
                    ++at;
                    while (at < end && at->unicode() != 0x07 && at->unicode() != 0x1b)
                        ++at;
                    at += (at < end && at->unicode() == 0x1b) ? 2 : 1;
                } else {
                    ++at;
                }
            }
        }
        benchmark::DoNotOptimize(printed);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * transcript().size());
}

BENCHMARK(BM_AnsiTranscript)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAndScanFloor)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    std::map<std::string, double> medians;
    const int status = InterleavedPairs::run(
        argc, argv, {{"ansi_transcript_vs_decode_scan", "BM_AnsiTranscript", "BM_DecodeAndScanFloor"}}, 5, &medians);
    const auto it = medians.find("BM_AnsiTranscript");
    if (it != medians.end() && it->second > 0) {
        // The median is in the benchmark's unit, milliseconds.
        std::printf("throughput ansi_transcript_mb_per_s %.1f\n", double(transcript().size()) / 1e6 / (it->second / 1e3));
    }
    return status;
}
