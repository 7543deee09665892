// The storage tab's texts and rows: elapsed and scanned-ago times, the name
// of the item being measured, the breakdown's rows, the clean-ups' subtitles
// and confirmations (singular and plural), and sizes in decimal units.

#include "support/TestMain.h"

#include <Foundation/LanguageManager.h>
#include <Maintenance/StorageTabRules.h>

#include <QTest>

using namespace StorageTabRules;

// Times, locale and breakdown all go in as arguments, so the tests depend on neither the clock nor
// the machine's locale. The one global they rely on is the language, which initTestCase sets
// before the first test runs.
class StorageTabRulesTest : public QObject {
    Q_OBJECT

    const QDateTime m_start = QDateTime(QDate(2026, 1, 5), QTime(10, 0), Qt::UTC);
    // The expected sizes use a point as decimal separator ("1.2 GB"), which this locale gives on
    // every machine.
    const QLocale m_en{QLocale::English, QLocale::UnitedStates};

    // The figures differ enough to show which field a text or row draws on. Category sizes,
    // clean-up candidates and reclaimable amounts are set apart from each other and do not add up
    // to totalBytes; precious is larger than the total on purpose, matching the capped fraction
    // checked in rows().
    static StorageBreakdown breakdown()
    {
        StorageBreakdown b;
        b.totalBytes = 2'000'000;
        b.categories.worktrees = 1'000'000;
        b.categories.backups = 50;
        b.categories.appBackups = 100;
        b.categories.artifacts = 999;
        b.categories.precious = 3'000'000;
        b.worktreeCandidates = 3;
        b.worktreeCandidateBytes = 1'200'000'000;
        b.worktreeClosedCount = 3;
        b.worktreeLiveCount = 9;
        b.deepCandidates = 1;
        b.deepCandidateBytes = 800'000'000;
        b.reclaimable = {{QStringLiteral("backups"), 10}, {QStringLiteral("appBackups"), 5}, {QStringLiteral("logs"), 1}};
        return b;
    }

private Q_SLOTS:
    // The expected texts are the English ones, so the language must be fixed before any rule
    // builds a string.
    void initTestCase() { LanguageManager::shared().setLanguage(QStringLiteral("en")); }

    // The value -1 is a marker for a missing start, not a time, so a start one second ahead cannot
    // be written as a row here. The "ahead" row uses -30 instead and expects the result to stop at
    // zero.
    void elapsed_data()
    {
        QTest::addColumn<qint64>("seconds");  // -1: no start
        QTest::addColumn<QString>("text");
        QTest::newRow("no start") << qint64(-1) << "0s";
        QTest::newRow("ahead") << qint64(-30) << "0s";
        QTest::newRow("7") << qint64(7) << "7s";
        QTest::newRow("59") << qint64(59) << "59s";
        QTest::newRow("60") << qint64(60) << "1m 00s";
        QTest::newRow("65") << qint64(65) << "1m 05s";
        // Minutes are not carried into hours: 3725 = 62 * 60 + 5. Seconds keep two digits once
        // there are minutes.
        QTest::newRow("3725") << qint64(3725) << "62m 05s";
    }
    void elapsed()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        const QDateTime since = seconds == -1 ? QDateTime() : m_start;
        // Without a start, now still lies 5 seconds after m_start, so "0s" must come from the null
        // date and not from two equal times.
        const QDateTime now = m_start.addSecs(seconds == -1 ? 5 : seconds);
        QCOMPARE(elapsedString(since, now), text);
    }

    // The rows sit on both sides of each change of unit: 10 seconds, 60 seconds and 3600 seconds.
    // Units are cut off, not rounded, so 3599 seconds is 59 minutes, and hours are the largest
    // unit, so 50 hours does not turn into days.
    void ago_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("ahead") << qint64(-5) << "just now";
        QTest::newRow("9") << qint64(9) << "just now";
        QTest::newRow("10") << qint64(10) << "10s ago";
        QTest::newRow("59") << qint64(59) << "59s ago";
        QTest::newRow("60") << qint64(60) << "1m ago";
        QTest::newRow("3599") << qint64(3599) << "59m ago";
        QTest::newRow("3600") << qint64(3600) << "1h ago";
        QTest::newRow("50h") << qint64(50 * 3600) << "50h ago";
    }
    void ago()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(agoString(m_start, m_start.addSecs(seconds)), text);
    }

    void itemNames()
    {
        QCOMPARE(scanItemLabel(QStringLiteral("candidates")), QStringLiteral("reclaimable space"));
        QCOMPARE(scanItemLabel(QStringLiteral("precious")), QStringLiteral("precious state"));
        QCOMPARE(scanItemLabel(QStringLiteral("worktrees")), QStringLiteral("worktrees"));
        // An id without a label of its own comes back unchanged.
        QCOMPARE(scanItemLabel(QStringLiteral("foo")), QStringLiteral("foo"));
        QCOMPARE(progressRows().size(), 6);
    }

    void rows()
    {
        const QList<CategoryRow> rows = categoryRows(breakdown());
        QStringList labels;
        for (const CategoryRow &row : rows)
            labels << row.label;
        // Seven rows; artifacts have none; backups include the app's.
        QCOMPARE(labels, (QStringList{"Worktrees", "Logs", "Builds", "Backups", "Release data", "Daemon backups",
                                      "Precious state"}));
        // Backups add the two kinds together: 50 + 100 bytes in size, and 10 + 5 of them
        // reclaimable on the next line.
        QCOMPARE(rows.at(3).bytes, 150);
        QCOMPARE(rows.at(3).reclaimable, 15);
        QCOMPARE(rows.at(1).reclaimable, 1);
        // The precious row has no entry in the reclaimable map, which counts as 0.
        QCOMPARE(rows.at(6).reclaimable, 0);
        QCOMPARE(fraction(1'000'000, 2'000'000), 0.5);
        // A part larger than the whole is capped at 1.0, so a bar cannot grow past its track.
        QCOMPARE(fraction(3'000'000, 2'000'000), 1.0);
        // A total of zero must not be divided by: nothing of nothing is 0.0, while 5 bytes of a
        // zero total counts as full.
        QCOMPARE(fraction(0, 0), 0.0);
        QCOMPARE(fraction(5, 0), 1.0);
    }

    void texts()
    {
        StorageBreakdown b = breakdown();
        // The 12 is the closed and live counts together, 3 + 9.
        QCOMPARE(clearCacheSubtitle(b, m_en), QStringLiteral("3 closed/done of 12 worktrees — 1.2 GB"));
        QCOMPARE(deepCleanSubtitle(b, m_en), QStringLiteral("Also evicts 1 old backup/build/artifact item (14+ days) — 800 MB"));
        QCOMPARE(clearCacheMessage(b, m_en),
                 QStringLiteral("Removes 3 worktrees whose branch is already merged and pushed — 1.2 GB. Never touches "
                                "unmerged or uncommitted work."));
        QCOMPARE(deepCleanMessage(b, m_en),
                 QStringLiteral("In addition to Clear Cache, permanently removes 1 old backup/build/artifact item (14+ days) — "
                                "800 MB. \u26A0\uFE0F This may include work not saved elsewhere. Can't be undone."));
        // Only the count changes, which is enough to switch the noun to the singular.
        b.worktreeCandidates = 1;
        QVERIFY(clearCacheMessage(b, m_en).startsWith(QStringLiteral("Removes 1 worktree whose branch")));
        b.deepCandidates = 4;
        QVERIFY(deepCleanSubtitle(b, m_en).startsWith(QStringLiteral("Also evicts 4 old backup/build/artifact items ")));
        // The byte figures stay set, so it is the zero counts that select the "nothing" texts.
        b.worktreeCandidates = 0;
        b.deepCandidates = 0;
        QCOMPARE(clearCacheSubtitle(b, m_en), QStringLiteral("Nothing to reclaim right now."));
        QCOMPARE(clearCacheMessage(b, m_en), QStringLiteral("Nothing to reclaim right now."));
        QCOMPARE(deepCleanSubtitle(b, m_en), QStringLiteral("Nothing old enough to evict right now."));
        // With no breakdown at all the text turns general and gives no count or size, unlike the
        // zero case above.
        QCOMPARE(clearCacheMessage(std::nullopt, m_en), QStringLiteral("Removes stale, already-merged crew worktrees."));
        QVERIFY(deepCleanMessage(std::nullopt, m_en).startsWith(QStringLiteral("Also evicts old backups/builds/artifacts")));
        QCOMPARE(cardTitle(std::nullopt), QStringLiteral("~/.vorlix"));
        b.includesExternalWorktrees = true;
        QCOMPARE(cardTitle(b), QStringLiteral("~/.vorlix + external worktrees"));
    }

    void sizes_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0 bytes";
        QTest::newRow("1") << qint64(1) << "1 byte";
        QTest::newRow("150") << qint64(150) << "150 bytes";
        // Kilobytes carry no decimals, so 1.5 KB rounds up to 2 KB, while gigabytes and terabytes
        // keep one: 1'234'000'000 becomes 1.2 GB.
        QTest::newRow("1500") << qint64(1500) << "2 KB";
        QTest::newRow("800 MB") << qint64(800'000'000) << "800 MB";
        QTest::newRow("1.2 GB") << qint64(1'234'000'000) << "1.2 GB";
        QTest::newRow("2.1 TB") << qint64(2'100'000'000'000) << "2.1 TB";
    }
    void sizes()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(sizeText(bytes, m_en), text);
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file and
// not in a header.
VORLIX_TEST_MAIN_CORE(StorageTabRulesTest)
#include "StorageTabRulesTest.moc"
