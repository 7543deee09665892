// The pane model's hot paths beside their floors:
// - the awaiting-you scan of one pass: 200 panes, each a realistic 2,000-line
//   capture (build logs, code with "<" and "<<", diffs, box drawing, blank
//   lines; some with markers), against the least any scan does: one plain
//   substring search for the marker's opening over the same texts;
// - the line differ on a 10,000-line capture scrolled by 50 new lines, against
//   a linear scan that splits the capture and compares each overlapping line
//   once with its known counterpart.
// Each pair runs alternately; ends with one "ratio NAME VALUE" line per pair.

#include <TerminalViewerCore/AwaitingDetector.h>
#include <TerminalViewerCore/LineDiffer.h>

#include "support/InterleavedPairs.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QStringList>


namespace {

// Base64 keeps the question's spaces and the options' quotes and commas out of the marker's
// space-separated fields. The three-argument arg() fills the places in one pass, so inserted text
// is not searched for places again.
QString marker(const QString &id)
{
    return QStringLiteral("<<<LANTERN-AWAITING id=%1 question_b64=%2 options_b64=%3 style=numbered>>>")
        .arg(id, QString::fromLatin1(QByteArray("Run the migration on staging now?").toBase64()),
             QString::fromLatin1(QByteArray(R"(["1: Yes","2: No, wait","3: Show the plan"])").toBase64()));
}

// Picks one of ten line shapes with equal chance. Two of them draw a second number from the same
// generator, so adding, removing or reordering a draw changes every later line of both fixtures.
QString realisticLine(QRandomGenerator &random, int n)
{
    switch (random.bounded(10)) {
    case 0: return QString();
    case 1: return QStringLiteral("template <typename T> std::vector<T> collect(const Range<T> &r) { return {r.begin(), r.end()}; }");
    // Shift operators and, in the next case, tags give a scan looking for "<<<" partial matches to
    // reject.
    case 2: return QStringLiteral("    out << \"pane \" << id << \" took \" << ms << \"ms\" << std::endl;  // %1").arg(n);
    case 3: return QStringLiteral("<div class=\"row\"><span>%1</span><a href=\"/panes/%1\">open</a></div>").arg(n);
    case 4: return QStringLiteral("[%1/2000] Building CXX object src/CMakeFiles/app.dir/Unity/unity_%2_cxx.cxx.o").arg(n).arg(n % 17);
    case 5: return QStringLiteral("+    if (a.size() < b.size() && c <= d) return compare(a, b) < 0;");
    case 6: return QStringLiteral("\u2502 \u276F ") + QString(random.bounded(60), QLatin1Char('x')) + QStringLiteral(" \u2502");
    case 7: return QString(80, QChar(0x2500));
    case 8: return QStringLiteral("\u25CF Read 3 files, edited src/pane_model.cpp (+%1 -%2)").arg(n % 90).arg(n % 13);
    default: return QStringLiteral("test %1 ... ok (%2 ms)").arg(n).arg(random.bounded(400));
    }
}

const QList<QString> &captures()
{
    static const QList<QString> texts = [] {
        // The fixed seed gives the same texts in every run, so ratios from different runs compare
        // like with like.
        QRandomGenerator random(7);
        QList<QString> out;
        for (int pane = 0; pane < 200; ++pane) {
            QStringList lines;
            for (int i = 0; i < 2000; ++i)
                lines << realisticLine(random, i);
            // Panes 0, 10, ... 190 get a marker: 20 of the 200, each 100 lines before the end.
            if (pane % 10 == 0)
                lines[1900] = marker(QStringLiteral("p%1").arg(pane));
            // Half of those panes, 0, 20, ... 180, also hold a resolved line for the same id 50
            // lines further down; panes 10, 30, ... 190 keep their question without one.
            if (pane % 20 == 0)
                lines[1950] = QStringLiteral("<<<LANTERN-RESOLVED id=p%1>>>").arg(pane);
            // Panes 3, 28, ... 178, eight in all, carry this other marker form. None is a multiple
            // of ten, so no capture holds both forms, and the floor's search does not count these.
            if (pane % 25 == 3)
                lines[1990] = QStringLiteral("<<<ZADI-RORIDE state=needs-you kind=review reason_b64=%1 id=c%2>>>")
                                  .arg(QString::fromLatin1(QByteArray("Check the diff").toBase64()))
                                  .arg(pane);
            out << lines.join(QLatin1Char('\n'));
        }
        return out;
    }();
    return texts;
}

void BM_AwaitingScan(benchmark::State &state)
{
    const QList<QString> &texts = captures();
    for (auto _ : state) {
        int found = 0;
        for (const QString &text : texts)
            found += AwaitingDetector::detect(text).has_value();
        // Keeps the compiler from dropping the scan because its result is otherwise unused.
        benchmark::DoNotOptimize(found);
    }
}

void BM_MarkerSearchFloor(benchmark::State &state)
{
    const QList<QString> &texts = captures();
    for (auto _ : state) {
        int found = 0;
        for (const QString &text : texts) {
            // Goes on one character past each hit until indexOf returns -1, so every text is read
            // to its end. One pass counts 20 hits, one for each marked pane.
            for (qsizetype at = text.indexOf(u"<<<LANTERN-AWAITING"); at >= 0;
                 at = text.indexOf(u"<<<LANTERN-AWAITING", at + 1))
                ++found;
        }
        benchmark::DoNotOptimize(found);
    }
}

// A 10,000-line capture before and after 50 new lines scrolled in.
struct Transcript {
    QString before;
    QString after;
    Transcript()
    {
        QRandomGenerator random(11);
        QStringList lines;
        // The number at the end makes each line unique, blank ones included, so a line of one
        // capture equals only its own counterpart in the other.
        for (int i = 0; i < 10050; ++i)
            lines << realisticLine(random, i) + QStringLiteral(" #%1").arg(i);
        // Of the 10,050 lines, this takes 0 to 9,999 and the next 50 to 10,049, so the two
        // captures share 9,950 lines.
        before = lines.mid(0, 10000).join(QLatin1Char('\n'));
        after = lines.mid(50).join(QLatin1Char('\n'));
    }
};

const Transcript &transcript()
{
    static const Transcript shared;
    return shared;
}

void BM_LineDiffer(benchmark::State &state)
{
    // Takes in the first capture once, outside the timed loop. Each iteration then works on a
    // fresh copy, made while the clock is paused, so it always measures the step from before to
    // after and not a repeat of the same text.
    LineDiffer primed(500);
    primed.apply(transcript().before);
    for (auto _ : state) {
        state.PauseTiming();
        LineDiffer differ = primed;
        state.ResumeTiming();
        const LineDiffer::Change change = differ.apply(transcript().after);
        benchmark::DoNotOptimize(change.lines.size());
    }
}

void BM_LinearScanFloor(benchmark::State &state)
{
    // The views point into the shared transcript, which outlives them. The old capture is split
    // once, untimed, as the differ's earlier state is; the new one is split in every iteration.
    const QList<QStringView> old = QStringView(transcript().before).split(u'\n');
    for (auto _ : state) {
        const QList<QStringView> fresh = QStringView(transcript().after).split(u'\n');
        qsizetype equal = 0;
        // New line i is old line i + 50, so i runs from 0 to 9,949 and all 9,950 comparisons
        // match. The 50 new lines are split but have nothing to be compared with.
        for (qsizetype i = 0; i + 50 < old.size(); ++i)
            equal += fresh.at(i) == old.at(i + 50);
        benchmark::DoNotOptimize(equal);
    }
}

BENCHMARK(BM_AwaitingScan)->MinTime(0.3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MarkerSearchFloor)->MinTime(0.3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LineDiffer)->MinTime(0.3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinearScanFloor)->MinTime(0.3)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Builds both fixtures now, as their first use would otherwise fall to whichever benchmark ran
    // first.
    captures();
    transcript();
    // The pairs name their benchmarks by string, so renaming a function above means changing its
    // name here too.
    return InterleavedPairs::run(argc, argv,
                                 {{"awaiting_scan_200x2000", "BM_AwaitingScan", "BM_MarkerSearchFloor"},
                                  {"line_differ_10000_plus_50", "BM_LineDiffer", "BM_LinearScanFloor"}});
}
