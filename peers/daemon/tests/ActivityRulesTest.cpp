// The counting rules of the recorded activity over local days, and how
// counts join the days already on disk.
#include "support/DaemonTestFiles.h"
#include "support/TestMain.h"

#include "ActivityFile.h"
#include "ActivityTally.h"

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTest>

#include <functional>

using nlohmann::json;
using ActivityDays = ActivityFile::Days;

using TallyEvents = std::function<void(ActivityTally &)>;
// Test data columns are stored as QVariant, so both types must be declared as metatypes, at global
// scope and before addColumn() and QFETCH use them.
Q_DECLARE_METATYPE(ActivityDays)
Q_DECLARE_METATYPE(TallyEvents)

namespace {

// A fixed day keeps the tally rows independent of when the test runs.
const QDate kTallyDay(2024, 3, 14);

// The time is read in the machine's own zone, so midnight here is the local midnight at which the
// tally changes days, whatever the zone.
qint64 localTime(const QDate &date, int h, int m, int s = 0)
{
    return QDateTime(date, QTime(h, m, s)).toMSecsSinceEpoch();
}

// Counters not set here keep their defaults. The rows compare whole days, so a count in a field
// that a row does not expect fails it.
ActivityFile::DayCounts sessionCounts(qint64 sessions, qint64 ms)
{
    ActivityFile::DayCounts counts;
    counts.sessions = sessions;
    counts.totalActiveMs = ms;
    return counts;
}

ActivityFile::DayCounts agentCounts(qint64 panes, std::map<QString, qint64> byKind)
{
    ActivityFile::DayCounts counts;
    counts.panesOpened = panes;
    counts.peakConcurrentPanes = panes;
    counts.activeMsByKind = std::move(byKind);
    return counts;
}

} // namespace

// No daemon runs here. The tally is given its times as arguments, so hours pass at once, while the
// second test lets ActivityFile::record() work on a real file.
class ActivityRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tallyCountsPerLocalDay_data()
    {
        QTest::addColumn<TallyEvents>("events");
        QTest::addColumn<ActivityDays>("expected");
        // The shell pane counts as opened and towards the peak, but no active time is expected for
        // it.
        const std::vector<ActivityTally::Pane> panes{{QStringLiteral("%1"), QStringLiteral("claude")},
                                                     {QStringLiteral("%2"), QStringLiteral("shell")}};

        // From 10:00 to 10:05 is 5 * 60 * 1000 = 300000 ms. The last argument of each call says
        // whether recording is on at that moment.
        QTest::newRow("a session within one day") << TallyEvents([](ActivityTally &t) {
            t.sessionOpened(1, localTime(kTallyDay, 10, 0), true);
            t.sessionClosed(1, localTime(kTallyDay, 10, 5), true);
        }) << ActivityDays{{kTallyDay, sessionCounts(1, 300000)}};
        // 23:59 to midnight gives the first day 60000 ms. The second day gets 30000 at the accrual
        // and 30000 at the close, yet counts the session once.
        QTest::newRow("a session over midnight counts on both days") << TallyEvents([](ActivityTally &t) {
            t.sessionOpened(1, localTime(kTallyDay, 23, 59), true);
            t.accrueSessions(localTime(kTallyDay.addDays(1), 0, 0, 30), true);
            t.sessionClosed(1, localTime(kTallyDay.addDays(1), 0, 1), true);
        }) << ActivityDays{{kTallyDay, sessionCounts(1, 60000)}, {kTallyDay.addDays(1), sessionCounts(1, 60000)}};
        // The accrual at 10:30 drops the half hour spent switched off and moves the starting point
        // on, so the close at 10:31 adds one minute, 60000 ms. The session still counts although
        // it was opened while recording was off.
        QTest::newRow("time while recording was off is not counted") << TallyEvents([](ActivityTally &t) {
            t.sessionOpened(1, localTime(kTallyDay, 10, 0), false);
            t.accrueSessions(localTime(kTallyDay, 10, 30), false);
            t.sessionClosed(1, localTime(kTallyDay, 10, 31), true);
        }) << ActivityDays{{kTallyDay, sessionCounts(1, 60000)}};
        // The first list only sets the starting point, the second adds 1000 ms, and the gap of 4
        // min 59 s after it adds no more than the cap. The same two ids in three lists are 2 panes
        // opened, not 6. `panes` is captured by copy because the events run after this function
        // has returned.
        QTest::newRow("agent time between lists, a long gap counting for the cap") << TallyEvents([panes](ActivityTally &t) {
            t.panesSeen(panes, localTime(kTallyDay, 9, 0, 0), true);
            t.panesSeen(panes, localTime(kTallyDay, 9, 0, 1), true);
            t.panesSeen(panes, localTime(kTallyDay, 9, 5, 0), true);
        }) << ActivityDays{{kTallyDay, agentCounts(2, {{QStringLiteral("claude"), 1000 + ActivityTally::maxObservationGapMs}})}};
        QTest::newRow("the relay link counted as it changes") << TallyEvents([](ActivityTally &t) {
            // Starting out disconnected is no change and counts nothing, and neither does the
            // repeated true. That leaves one connect and one disconnect.
            for (bool connected : {false, true, true, false})
                t.relayLinkSeen(connected, localTime(kTallyDay, 8, 0), true);
        }) << [] {
            ActivityFile::DayCounts counts;
            counts.pairingConnected = 1;
            counts.pairingDisconnected = 1;
            return ActivityDays{{kTallyDay, counts}};
        }();
    }

    void tallyCountsPerLocalDay()
    {
        QFETCH(TallyEvents, events);
        QFETCH(ActivityDays, expected);
        ActivityTally tally;
        events(tally);
        QVERIFY(tally.take() == expected);
        // take() must also empty the tally, or the same counts would be added to the file again
        // the next time.
        QVERIFY(!tally.hasCounts());
    }

    // Counts add to the day on disk, whose other keys stay; days past the
    // thirty kept go.
    void recordAddsToTheDaysOnDisk()
    {
        const QDate today = QDate::currentDate();
        const auto date = [](const QDate &d) { return d.toString(Qt::ISODate).toStdString(); };
        // Today is one of the thirty days kept, so 29 days back is the oldest that stays and 30
        // days back goes. The days are out of order on purpose of the check below, and today has a
        // key, "note", that the counters do not know.
        const json before{{"days",
                           {{{"date", date(today.addDays(-30))}, {"sessions", 4}},
                            {{"date", date(today)}, {"sessions", 1}, {"totalActiveMs", 1000}, {"peakConcurrentPanes", 5},
                             {"featureCounts", {{"send", 2}}}, {"note", "kept"}},
                            {{"date", date(today.addDays(-29))}, {"sessions", 2}}}}};
        QVERIFY(QDir().mkpath(vorlixHome() + QStringLiteral("/daemon")));
        QFile file(ActivityFile::path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(before.dump()));
        // Closing flushes the bytes before record() reads the file, and lets the same QFile be
        // opened again for the result.
        file.close();

        ActivityFile::DayCounts counted;
        counted.sessions = 1;
        counted.totalActiveMs = 3000;
        counted.peakConcurrentPanes = 2;
        counted.featureCounts = {{QStringLiteral("send"), 1}, {QStringLiteral("answer"), 1}};
        // The second argument is the day from which the thirty are reckoned.
        const ActivityFile::Outcome outcome = ActivityFile::record({{today, counted}}, today);
        QVERIFY2(outcome.ok, qPrintable(outcome.error));

        QVERIFY(file.open(QIODevice::ReadOnly));
        const json days = json::parse(file.readAll().toStdString())["days"];
        QCOMPARE(days.size(), 2u);
        // The older day comes first although the file had it after today, so the days are written
        // back in date order.
        QCOMPARE(days[0]["date"].get<std::string>(), date(today.addDays(-29)));
        const json &now = days[1];
        const auto number = [&now](const char *key) { return now.value(key, qint64(-1)); };
        QCOMPARE(number("sessions"), 2);
        QCOMPARE(number("totalActiveMs"), 4000);
        // Worked out again from the new sums, (1000 + 3000) / (1 + 1) = 2000, as the file had no
        // average before.
        QCOMPARE(number("avgSessionMs"), 2000);
        // A peak is not summed: the larger of 5 and 2 stays, not 7.
        QCOMPARE(number("peakConcurrentPanes"), 5);
        // "send" is 2 + 1 = 3 and "answer" is new. The JSON object keeps its keys sorted, so the
        // text can be compared as it is.
        QCOMPARE(QString::fromStdString(now["featureCounts"].dump()), QStringLiteral(R"({"answer":1,"send":3})"));
        QCOMPARE(now.value("note", std::string()), std::string("kept"));
    }
};

VORLIX_TEST_MAIN_CORE(ActivityRulesTest)
#include "ActivityRulesTest.moc"
