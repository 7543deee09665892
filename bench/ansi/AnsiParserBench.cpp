// Converting a 10 MB coloured agent transcript the way the transcript canvas
// does (one call per line, UTF-8 decoding included), beside its floor: libvterm
// fed the same bytes into an 50×160 screen. Ends with
// "ratio ansi_transcript_vs_libvterm VALUE" (the median over alternating runs of
// the conversion's time over libvterm's) and the conversion's throughput in MB/s.

#include <AnsiCore/AnsiParser.h>

#include <benchmark/benchmark.h>

#include "support/InterleavedPairs.h"

#include <vterm.h>

#include <QByteArray>
#include <QList>

#include <cstdio>

namespace {

constexpr qsizetype kTranscriptBytes = 10 * 1024 * 1024;
constexpr qsizetype kReadSlice = 64 * 1024;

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

void BM_LibvtermFloor(benchmark::State &state)
{
    const QByteArray &bytes = transcript();
    for (auto _ : state) {
        VTerm *vt = vterm_new(50, 160);
        vterm_set_utf8(vt, 1);
        VTermScreen *screen = vterm_obtain_screen(vt);
        vterm_screen_reset(screen, 1);
        // In the slices a terminal reads from its pseudo-terminal.
        for (qsizetype at = 0; at < bytes.size(); at += kReadSlice)
            vterm_input_write(vt, bytes.constData() + at, size_t(std::min(kReadSlice, bytes.size() - at)));
        benchmark::DoNotOptimize(screen);
        vterm_free(vt);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}

BENCHMARK(BM_AnsiTranscript)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibvtermFloor)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    std::map<std::string, double> medians;
    const int status = InterleavedPairs::run(
        argc, argv, {{"ansi_transcript_vs_libvterm", "BM_AnsiTranscript", "BM_LibvtermFloor"}}, 5, &medians);
    const auto it = medians.find("BM_AnsiTranscript");
    if (it != medians.end() && it->second > 0) {
        // The median is in the benchmark's unit, milliseconds.
        std::printf("throughput ansi_transcript_mb_per_s %.1f\n", double(transcript().size()) / 1e6 / (it->second / 1e3));
    }
    return status;
}
