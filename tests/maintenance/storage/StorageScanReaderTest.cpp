// The storage scan's output as the manager reads it: progress lines, the
// breakdown on its "done" line or a line of its own (the last one wins), lines
// of other shapes skipped, the breakdown's defaults and required keys, and
// the first line of an error output and a clean-up's summary.

#include "support/TestMain.h"

#include <Maintenance/StorageScanReader.h>

#include <QTest>

using Event = StorageScanReader::Event;
using Kind = StorageScanReader::Event::Kind;
// Qt Test passes data columns through the meta-type system, so both types must be declared here,
// at global scope and ahead of the addColumn() and QFETCH that use them.
Q_DECLARE_METATYPE(Event)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// One line of JSON without the optional keys, so the defaults can be tested on it. The tests below
// edit it as text: it must end in "}" and keep its exact spelling.
const char *const kBreakdown =
    R"({"totalBytes":100,"categories":{"worktrees":1,"logs":2,"builds":3,"backups":4,"artifacts":5,"precious":6},)"
    R"("worktreeCandidates":2,"worktreeCandidateBytes":10,"deepCandidates":1,"deepCandidateBytes":20})";

// Puts more keys in before the closing brace. `extra` must bring its own leading comma:
// ,"partial":true gives ..."deepCandidateBytes":20,"partial":true}. When empty, the line comes
// back unchanged.
QString breakdownLine(const char *extra = "")
{
    QString line = QString::fromLatin1(kBreakdown);
    line.chop(1);
    return line + QString::fromLatin1(extra) + QLatin1Char('}');
}

} // namespace

// No tool is run here; text goes straight into the parser. read() works line by line and remembers
// the latest breakdown, so tests make their own reader, while the static functions and
// StorageBreakdown::fromJson() take a whole text at once and need no reader.
class StorageScanReaderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An empty Event{} is the expected answer for a line to be skipped.
    void lines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<Event>("event");
        QTest::newRow("scanning") << R"({"event":"scanning","name":"logs"})" << Event{Kind::Scanning, QStringLiteral("logs"), 0};
        // Still an event, with no name in it. A category needs both its name and its bytes, as the
        // rows below show.
        QTest::newRow("scanning without a name") << R"({"event":"scanning"})" << Event{Kind::Scanning, std::nullopt, 0};
        QTest::newRow("category") << R"({"event":"category","name":"logs","bytes":4096})"
                                  << Event{Kind::Category, QStringLiteral("logs"), 4096};
        // The carriage return is what remains of a CRLF line end after splitting at the line feed.
        QTest::newRow("category with blanks around") << "  {\"event\":\"category\",\"name\":\"logs\",\"bytes\":1}\r"
                                                     << Event{Kind::Category, QStringLiteral("logs"), 1};
        // Skipped instead of being reported as 0 bytes, which would look like a measured empty
        // category.
        QTest::newRow("category without bytes") << R"({"event":"category","name":"logs"})" << Event{};
        QTest::newRow("bytes as text") << R"({"event":"category","name":"logs","bytes":"4096"})" << Event{};
        QTest::newRow("category without a name") << R"({"event":"category","bytes":1})" << Event{};
        QTest::newRow("blank") << "   " << Event{};
        QTest::newRow("not JSON") << "Measuring worktrees..." << Event{};
        QTest::newRow("another shape") << R"({"hello":"world"})" << Event{};
        QTest::newRow("unknown event") << R"({"event":"tick"})" << Event{};
        // Recognised by its keys alone, without an "event". The event carries no figures; they are
        // fetched from breakdown().
        QTest::newRow("breakdown alone") << breakdownLine() << Event{Kind::Breakdown, std::nullopt, 0};
    }
    void lines()
    {
        QFETCH(QString, line);
        QFETCH(Event, event);
        // A new reader for each row, so a breakdown found in one cannot affect the next.
        StorageScanReader reader;
        QCOMPARE(reader.read(line), event);
    }

    void theLastBreakdownWins()
    {
        StorageScanReader reader;
        reader.read(breakdownLine(R"(,"partial":true)"));
        QVERIFY(reader.breakdown()->partial);
        // mid(1) drops the opening brace, so the two pieces join into one object:
        // {"event":"done","totalBytes":100,...}.
        QCOMPARE(reader.read(QStringLiteral(R"({"event":"done",)") + breakdownLine().mid(1)).kind, Kind::Done);
        // The second breakdown has no "partial" key. False here means it replaced the first one
        // whole and was not merged into it.
        QVERIFY(!reader.breakdown()->partial);
        // A "done" line that is no breakdown empties what was found.
        reader.read(QStringLiteral(R"({"event":"done"})"));
        QVERIFY(!reader.breakdown());
    }

    void breakdownKeys()
    {
        const auto b = StorageBreakdown::fromJson(breakdownLine().toUtf8());
        QVERIFY(b);
        QVERIFY(b->reclaimable.isEmpty());
        // Falls back to the candidate count, 2 here, and not to zero like the live count below.
        QCOMPARE(b->worktreeClosedCount, b->worktreeCandidates);
        QCOMPARE(b->worktreeLiveCount, 0);
        QVERIFY(!b->includesExternalWorktrees);
        QVERIFY(!b->partial);
        QCOMPARE(b->categories.daemonBackups, 0);
        QCOMPARE(b->categories.appBackups, 0);
        // Null where a default exists gives the default.
        QCOMPARE(StorageBreakdown::fromJson(breakdownLine(R"(,"worktreeLiveCount":null)").toUtf8())->worktreeLiveCount, 0);
        // A required key missing or null, or any listed key of the wrong type: not a breakdown.
        QString withoutDeep = QString::fromLatin1(kBreakdown);
        // The trailing comma goes too, so the text stays valid JSON and the refusal is due to the
        // missing key.
        withoutDeep.replace(QStringLiteral(R"("deepCandidates":1,)"), QString());
        QVERIFY(!StorageBreakdown::fromJson(withoutDeep.toUtf8()));
        QString nullTotal = QString::fromLatin1(kBreakdown);
        nullTotal.replace(QStringLiteral(R"("totalBytes":100)"), QStringLiteral(R"("totalBytes":null)"));
        QVERIFY(!StorageBreakdown::fromJson(nullTotal.toUtf8()));
        QVERIFY(!StorageBreakdown::fromJson(breakdownLine(R"(,"partial":"yes")").toUtf8()));
        QVERIFY(!StorageBreakdown::fromJson(breakdownLine(R"(,"reclaimable":{"logs":"1"})").toUtf8()));
        // A key the breakdown does not know, "other", is ignored whatever its type, while a listed
        // one of the wrong type, as in the checks above, rejects the whole.
        QCOMPARE(StorageBreakdown::fromJson(breakdownLine(R"(,"reclaimable":{"logs":7},"other":[1])").toUtf8())
                     ->reclaimableOf(QStringLiteral("logs")),
                 7);
    }

    void wholeOutput()
    {
        // Searched from the end; a last line without a line feed counts.
        const QString output = breakdownLine(R"(,"partial":true)") + QStringLiteral("\nnoise\n") + breakdownLine();
        // Three lines: a partial breakdown, noise, and a complete one. Searching from the end
        // finds the complete one first.
        QVERIFY(!StorageScanReader::finalBreakdown(output)->partial);
        QVERIFY(!StorageScanReader::finalBreakdown(QStringLiteral("{\"event\":\"done\"}\n")));
        // CRLF counts as one break, and U+2028 and a lone carriage return also split. The empty
        // line between "c" and "d" is dropped, leaving four.
        QCOMPARE(StorageScanReader::lines(QStringLiteral("a\r\nb\u2028c\n\n\rd")),
                 (QStringList{"a", "b", "c", "d"}));
    }

    void firstLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QString>>("line");
        QTest::newRow("first of several") << "\n  disk is full\t\nsecond\n" << std::optional<QString>(QStringLiteral("disk is full"));
        // A line of blanks ends the search with no result, though later text follows. The row
        // above differs: its text starts with an empty line, which is passed over.
        QTest::newRow("blank first line") << "   \nlater text\n" << std::optional<QString>();
        QTest::newRow("empty") << "" << std::optional<QString>();
    }
    void firstLine()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<QString>, line);
        QCOMPARE(StorageScanReader::firstLine(text), line);
    }

    void cleanSummary()
    {
        // The removal line is passed over, and the "[clean] " prefix is taken off the summary.
        QCOMPARE(StorageScanReader::freedSummary(QStringLiteral("[clean] removed worktree a\n[clean] freed 1.2 GB (3 items)\n")),
                 std::optional<QString>(QStringLiteral("freed 1.2 GB (3 items)")));
        // Without a "freed" line there is no summary at all, not an empty string.
        QCOMPARE(StorageScanReader::freedSummary(QStringLiteral("all good\n")), std::optional<QString>());
    }
};

VORLIX_TEST_MAIN_CORE(StorageScanReaderTest)
#include "StorageScanReaderTest.moc"
