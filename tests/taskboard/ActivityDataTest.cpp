// The activity summary the daemon's tool prints: read strictly, what a run
// of the tool means for the page, when a summary counts as empty, and the
// statistics the report shows.
#include "support/TestMain.h"

#include <Foundation/LanguageManager.h>
#include <TaskBoard/ActivityLoadClassifier.h>
#include <TaskBoard/ActivityStatistics.h>
#include <TaskBoard/ActivitySummary.h>

#include <nlohmann/json.hpp>

#include <QTest>

using json = nlohmann::json;
using Kind = LoadState::Kind;

namespace {

// A day with all its counts at zero, so a test names only what it changes. update replaces whole
// values: a featureCounts in `extra` takes the place of the empty object and is not merged into
// it.
json activityDay(const char *date, json extra = json::object())
{
    json day{{"date", date},        {"sessions", 0},     {"totalActiveMs", 0},      {"avgSessionMs", 0},
             {"panesOpened", 0},    {"peakConcurrentPanes", 0}, {"activeMsByKind", json::object()},
             {"crewSpawns", 0},     {"pairingPaired", 0}, {"pairingConnected", 0}, {"pairingDisconnected", 0},
             {"daemonRestarts", 0}, {"featureCounts", json::object()}};
    day.update(extra);
    return day;
}

// `days` must be a JSON array even for a single day. Today is an entry of its own, so activity put
// into a day of the array leaves today at zero.
QByteArray activityDocument(const json &days, bool recording = true, json today = activityDay("2024-05-14"))
{
    return QByteArray::fromStdString(json{{"today", today}, {"last14Days", days}, {"recordingEnabled", recording}}.dump());
}

// `days` must make a document that decode accepts, because the result is dereferenced at once. The
// tests below rely on a date as loose as "d" being accepted.
ActivitySummary activitySummaryOf(const json &days)
{
    return *ActivitySummary::decode(activityDocument(days));
}

} // namespace

// Feeds hand-built JSON and plain numbers to the decoder, the classifier and the statistics, so no
// tool runs and no window opens. The table-driven tests take their rows from the slot of the same
// name ending in _data, whose column names and types must agree with the QFETCH lines.
class ActivityDataTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // With exit status 0 the standard output decides the outcome; with another status the error
    // text does.
    void classification_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("message");
        const QByteArray full = activityDocument(json::array({activityDay("2024-05-14")}));
        // Each variant starts from the same valid document and changes one thing, so a rejected
        // row has a single cause.
        json extra = json::parse(full.toStdString());
        extra["extraKey"] = "kept out";
        json missing = json::parse(full.toStdString());
        // One key missing from one day rejects the whole document, although today still has that
        // key.
        missing["last14Days"][0].erase("daemonRestarts");
        json fraction = json::parse(full.toStdString());
        // Counts must be whole numbers: 1.5 is neither rounded nor cut.
        fraction["today"]["sessions"] = 1.5;
        json text = json::parse(full.toStdString());
        // A number in quotes is not converted, even inside a nested object.
        text["today"]["featureCounts"] = {{"search", "3"}};
        const QString unreadable = QStringLiteral("Couldn't read activity data");
        const QString unavailable = LanguageManager::text(QLatin1String(ActivityLoadClassifier::commandUnavailableKey));
        QTest::newRow("a full document") << 0 << full << "" << Kind::Loaded << "";
        QTest::newRow("keys of its own") << 0 << QByteArray::fromStdString(extra.dump()) << "" << Kind::Loaded << "";
        QTest::newRow("error output does not matter") << 0 << full << "warning: slow disk" << Kind::Loaded << "";
        QTest::newRow("empty object") << 0 << QByteArray("{}") << "" << Kind::Failed << unreadable;
        QTest::newRow("a day without daemonRestarts") << 0 << QByteArray::fromStdString(missing.dump()) << "" << Kind::Failed << unreadable;
        QTest::newRow("a fraction") << 0 << QByteArray::fromStdString(fraction.dump()) << "" << Kind::Failed << unreadable;
        QTest::newRow("a count as text") << 0 << QByteArray::fromStdString(text.dump()) << "" << Kind::Failed << unreadable;
        // The valid document on standard output is ignored here: the status is not 0, and the
        // error text says the tool does not know the command, which is a different outcome from a
        // run that failed.
        QTest::newRow("unknown command") << 1 << full << "vorlix: Unknown command: activity" << Kind::Unavailable << unavailable;
        QTest::newRow("unknown subcommand") << 1 << QByteArray() << "Unknown activity subcommand: summary"
                                            << Kind::Unavailable << unavailable;
        // The match is case-sensitive, so this text is passed on as an ordinary failure with the
        // white space around it removed.
        QTest::newRow("lower case is a failure") << 1 << QByteArray() << "  unknown command\n"
                                                 << Kind::Failed << "unknown command";
        QTest::newRow("its own words, trimmed") << 1 << QByteArray() << "   disk full \n" << Kind::Failed << "disk full";
        // White space trims to nothing, so the message falls back on the exit status; the next row
        // keeps its minus sign.
        QTest::newRow("blank error output") << 3 << QByteArray() << " \n" << Kind::Failed << "Activity command failed (exit 3)";
        QTest::newRow("negative status") << -2 << QByteArray() << "" << Kind::Failed << "Activity command failed (exit -2)";
    }
    void classification()
    {
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QFETCH(QString, err);
        QFETCH(Kind, kind);
        QFETCH(QString, message);
        const LoadState classified = ActivityLoadClassifier::classify(exitCode, out, err);
        QCOMPARE(classified.kind(), kind);
        QCOMPARE(classified.text(), message);
    }

    void emptiness()
    {
        // The average and the peak do not count as activity; a feature does, even used 0 times.
        QVERIFY(activitySummaryOf(json::array({activityDay("d", {{"peakConcurrentPanes", 2}, {"avgSessionMs", 500}})})).isEmptyOfActivity());
        QVERIFY(!activitySummaryOf(json::array({activityDay("d", {{"featureCounts", {{"search", 0}}}})})).isEmptyOfActivity());
        QVERIFY(!activitySummaryOf(json::array({activityDay("d", {{"pairingDisconnected", 1}})})).isEmptyOfActivity());
        // No days at all count as empty too.
        QVERIFY(activitySummaryOf(json::array()).isEmptyOfActivity());
    }

    void durations_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        // Minutes are cut, not rounded: 7,530,000 ms is 2 h 5 min 30 s and gives "2h 5m". A
        // positive time under a minute is kept apart from zero as "<1m", and hours run on past a
        // day.
        QTest::newRow("zero") << qint64(0) << "0m";
        QTest::newRow("negative") << qint64(-5000) << "0m";
        QTest::newRow("1 ms") << qint64(1) << "<1m";
        QTest::newRow("59,999") << qint64(59999) << "<1m";
        QTest::newRow("a minute") << qint64(60000) << "1m";
        QTest::newRow("3,599,999") << qint64(3599999) << "59m";
        QTest::newRow("an hour") << qint64(3600000) << "1h 0m";
        QTest::newRow("7,530,000") << qint64(7530000) << "2h 5m";
        QTest::newRow("25 hours") << qint64(90000000) << "25h 0m";
    }
    void durations()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(ActivityStatistics::formatDuration(ms), text);
    }

    // The week is the last seven days; uptime rounds halves away from zero;
    // agent kinds and features rank by their totals.
    void weekStatistics()
    {
        json days = json::array();
        // Every day carries the same date, so the week has to come from the position in the list:
        // the entries for d = 8 to 14.
        for (int d = 1; d <= 14; ++d) {
            // The week's active time is six days of 1 hour and one of 4, so 10 hours; its panes
            // are 7 times 2.
            json extra{{"sessions", 1}, {"totalActiveMs", d == 14 ? 4 * 3600000 : 3600000}, {"panesOpened", 2}};
            if (d == 14) {
                // One connection against seven disconnections is 1 / 8 = 12.5 %, the half that
                // must round up to 13.
                extra["pairingConnected"] = 1;
                extra["pairingDisconnected"] = 7;
                // A kind with no active time stays in the mix, ranked last, hence three entries
                // below with a final value of 0.
                extra["activeMsByKind"] = {{"claude", 100}, {"opencode", 0}, {"shell", 50}};
                // Four features for a list of three: c (9), a (5) and search (2) stay, b (1) drops
                // out.
                extra["featureCounts"] = {{"search", 2}, {"a", 5}, {"b", 1}, {"c", 9}};
            }
            days.push_back(activityDay("2024-05-01", extra));
        }
        const ActivitySummary summary = activitySummaryOf(days);
        const ActivityStatistics stats = ActivityStatistics::of(summary);
        QCOMPARE(stats.weekSessions, 7);
        QCOMPARE(stats.weekPanes, 14);
        QCOMPARE(stats.weekActiveMs, qint64(10) * 3600000);
        QCOMPARE(stats.weekUptimePct, 13);
        QCOMPARE(stats.weekMixByKind.size(), 3);
        QCOMPARE(stats.weekMixByKind.first().first, QStringLiteral("claude"));
        QCOMPARE(stats.weekMixByKind.last().second, 0);
        QCOMPARE(stats.weekTopFeatures.size(), 3);
        QCOMPARE(stats.weekTopFeatures.first().first, QStringLiteral("c"));
        // Labels are matched by exact case, so "Claude" is as unknown as "opencode" and both
        // become "Other".
        QCOMPARE(ActivityStatistics::agentLabel(QStringLiteral("opencode")), QStringLiteral("Other"));
        QCOMPARE(ActivityStatistics::agentLabel(QStringLiteral("Claude")), QStringLiteral("Other"));
        QCOMPARE(ActivityStatistics::agentLabel(QStringLiteral("agy")), QStringLiteral("Gemini"));

        // With no pairing events the link counts as fully up, and nothing is divided by zero.
        // Next, 2 of 3 is 66.7 and rounds to 67.
        QCOMPARE(ActivityStatistics::uptimePercent(0, 0), 100);
        QCOMPARE(ActivityStatistics::uptimePercent(2, 1), 67);
        QCOMPARE(ActivityStatistics::uptimePercent(0, 5), 0);
        // A history shorter than seven days is used whole.
        QCOMPARE(ActivityStatistics::week(summary.last14Days.mid(0, 3)).size(), 3);
        QCOMPARE(ActivityStatistics::sessionsPhrase(1), QStringLiteral("1 session"));
        QCOMPARE(ActivityStatistics::sessionsPhrase(0), QStringLiteral("0 sessions"));

        // Chart bars: the peak day fills 44, a quarter of it 11, none under 4.
        const qint64 peak = ActivityStatistics::peakActiveMs(summary.last14Days);
        QCOMPARE(peak, qint64(4) * 3600000);
        QCOMPARE(ActivityStatistics::barHeight(peak, peak), 44.0);
        QCOMPARE(ActivityStatistics::barHeight(3600000, peak), 11.0);
        // A peak taken from no days must still give a usable bar, which falls to the minimum of 4.
        QCOMPARE(ActivityStatistics::barHeight(0, ActivityStatistics::peakActiveMs({})), 4.0);
        // The fraction has a floor as well: a zero value keeps 0.02 of the width.
        QCOMPARE(ActivityStatistics::barFraction(0, 150), 0.02);
        QCOMPARE(ActivityStatistics::barFraction(150, 150), 1.0);
    }
};

// Registers the class under its own name. Because the class is declared in a source file, its moc
// output has to be included after it.
VORLIX_TEST_MAIN_CORE(ActivityDataTest)
#include "ActivityDataTest.moc"
