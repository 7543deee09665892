// The daemon records the activity it sees, and `vorlix activity summary`
// reports it: a real daemon over real tmux, with the user's recording switch
// on and off, and an activity file that does not read.
#include "support/DaemonFixture.h"
#include "support/DaemonRequests.h"
#include "support/DaemonTestFiles.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <nlohmann/json.hpp>

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTest>

using nlohmann::json;

namespace {

QString recordedActivityPath() { return vorlixHome() + QStringLiteral("/daemon/activity.json"); }

// A failed QVERIFY here marks the test as failed but returns from this helper only, so the calling
// test goes on to its next line.
void writeHomeFile(const QString &path, const QByteArray &bytes)
{
    // Everything before the last slash: "/h/daemon/activity.json" gives "/h/daemon". The directory
    // has to be made because init() removes the whole home, and a test may write a file before any
    // daemon has run.
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The bytes are flushed when `file` goes out of scope, so they are on disk by the time the
    // caller starts a daemon or sends a request.
    file.write(bytes);
}

// Empty for a file that cannot be opened, so a missing file and an empty one look the same to the
// caller.
QByteArray readHomeFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// `vorlix activity summary`, parsed; a discarded value when it failed.
json activitySummary()
{
    QByteArray out;
    if (DaemonFixture::runTool({QStringLiteral("activity"), QStringLiteral("summary")}, &out) != 0)
        return json(json::value_t::discarded);
    // With exceptions off, output that is not JSON also gives a discarded value, so is_discarded()
    // covers both a failed run and bad output.
    return json::parse(out.toStdString(), nullptr, false);
}

// A missing key reads as -1, which no counter reaches, so a counter that was left out is told
// apart from one that is 0.
qint64 dayCounter(const json &day, const char *key)
{
    return day.value(key, qint64(-1));
}

json activityRequest(const QString &zav, const json &args = json::object())
{
    return DaemonRequests::request(zav, args);
}

// A watch stream opened, its first snapshot received, then cancelled.
bool watchStreamOnce()
{
    RawControlClient client;
    if (!client.connect(DaemonFixture::socketPath()))
        return false;
    client.send({{"id", "W"}, {"zav", "watch"}, {"args", json::object()}});
    if (!client.waitFor(QStringLiteral("W")))
        return false;
    // The cancel line names the id of the stream it ends. It brings its own newline, as sendRaw()
    // is given whole lines.
    client.sendRaw(R"({"id":"W","zav":"cancel"})" "\n");
    // Further snapshots may arrive before the end, so lines are passed over until the one for "W"
    // that has "done". When this returns true the stream is over, not merely asked to stop.
    return client
        .waitUntil([](const json &line) { return line.value("id", std::string()) == "W" && line.contains("done"); })
        .has_value();
}

} // namespace

// Each test function, and each data row, begins with an empty home and starts its own daemon. What
// was recorded is read only after stopDaemon(), when no daemon can still be adding to it.
class ActivityRecordingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<DaemonFixture> m_daemon;

    void startDaemon()
    {
        // The new fixture is constructed before the assignment destroys the previous one, so a
        // test that starts a second daemon has to stop the first beforehand.
        m_daemon = std::make_unique<DaemonFixture>();
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->log()));
    }

    void stopDaemon()
    {
        // Only the daemon ends here. The fixture stays in m_daemon, so its log can still be read
        // after the stop.
        QVERIFY2(m_daemon->stop(), qPrintable(m_daemon->log()));
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY2(QFileInfo::exists(DaemonFixture::binary()), "VORLIX_DAEMON_BIN must name the built vorlix");
        // Counts add to the day already on disk, so a file left by the test before would raise the
        // exact numbers compared here, such as "daemonRestarts" being 1.
        QDir(vorlixHome()).removeRecursively();
    }

    // Runs after a failed check too, so the fixture of a test that returned early does not last
    // into the next one.
    void cleanup() { m_daemon.reset(); }

    void summaryReportsWhatTheDaemonSaw()
    {
        startDaemon();
        // "-P" with "-F" makes tmux print the new pane's id, such as "%0", and trimmed() drops the
        // newline after it. The "answer" request below needs that id.
        const QString shell = QString::fromUtf8(DaemonFixture::tmux({QStringLiteral("new-session"), QStringLiteral("-d"),
                                                                     QStringLiteral("-s"), QStringLiteral("plain"), QStringLiteral("-P"),
                                                                     QStringLiteral("-F"), QStringLiteral("#{pane_id}")}))
                                  .trimmed();
        QVERIFY(shell.startsWith(QLatin1Char('%')));
        // A team of two agent panes (the manager and a worker) of kind "claude".
        const json team = activityRequest(QStringLiteral("crew"), {{"action", "create"}, {"project", "shop"}, {"size", 1}, {"model", "m"}});
        QVERIFY2(team.value("ok", false), team.dump().c_str());
        // Two pane lists in a row with the agents on them.
        QVERIFY(activityRequest(QStringLiteral("list-panes")).value("ok", false));
        QVERIFY(watchStreamOnce());
        // Agent time is counted from one pane list to the next, so a single list would give
        // "claude" no time.
        QVERIFY(activityRequest(QStringLiteral("list-panes")).value("ok", false));
        QVERIFY(activityRequest(QStringLiteral("answer"), {{"paneId", shell.toStdString()}, {"choice", 0}}).value("ok", false));
        // The relay link comes up and goes down.
        for (const char *link : {R"({"connected":true})", R"({"connected":false})"}) {
            // The request after each write gives the daemon a look at that state before the next
            // write replaces it. Written back to back, the connected state could pass unseen.
            writeHomeFile(vorlixHome() + QStringLiteral("/daemon/relay-link.json"), link);
            QVERIFY(activityRequest(QStringLiteral("relay-status")).value("ok", false));
        }
        QCOMPARE(DaemonFixture::runTool({QStringLiteral("daemon"), QStringLiteral("apply-qr-token"), QStringLiteral("--relay-url"),
                                         QStringLiteral("http://127.0.0.1:9")},
                                        nullptr, nullptr, {QStringLiteral("VORLIX_DAEMON_TOKEN=tok")}),
                 0);
        stopDaemon();

        const json document = activitySummary();
        QVERIFY2(!document.is_discarded(), readHomeFile(recordedActivityPath()).constData());
        const json today = document["today"];
        QCOMPARE(QString::fromStdString(today.value("date", std::string())), QDate::currentDate().toString(Qt::ISODate));
        QCOMPARE(dayCounter(today, "sessions"), 1);
        QVERIFY(dayCounter(today, "totalActiveMs") > 0);
        // The average is the total divided by the sessions, so with one session the two are equal.
        QCOMPARE(dayCounter(today, "avgSessionMs"), dayCounter(today, "totalActiveMs"));
        // The shell pane, the manager and the one worker that "size" asks for: 1 + 1 + 1 = 3. The
        // test closes none of them, so the peak is 3 as well.
        QCOMPARE(dayCounter(today, "panesOpened"), 3);
        QCOMPARE(dayCounter(today, "peakConcurrentPanes"), 3);
        QCOMPARE(dayCounter(today, "crewSpawns"), 1);
        QCOMPARE(dayCounter(today, "pairingPaired"), 1);
        QCOMPARE(dayCounter(today, "pairingConnected"), 1);
        QCOMPARE(dayCounter(today, "pairingDisconnected"), 1);
        // The first start counts too: this test starts the daemon once and expects 1, not 0.
        QCOMPARE(dayCounter(today, "daemonRestarts"), 1);
        // Agents only: the shell pane has no time of its own.
        const json kinds = today["activeMsByKind"];
        QVERIFY2(kinds.size() == 1 && kinds.value("claude", qint64(0)) > 0, kinds.dump().c_str());
        // The user's commands, not the lookups and streams around them.
        QCOMPARE(QString::fromStdString(today["featureCounts"].dump()), QStringLiteral(R"({"answer":1,"crew":1})"));
        QCOMPARE(fileMode(recordedActivityPath()), 0600);
    }

    // Off: nothing more is counted, and what was recorded stays.
    void nothingIsRecordedWhileTheSwitchIsOff()
    {
        startDaemon();
        stopDaemon();
        const QByteArray recorded = readHomeFile(recordedActivityPath());
        // Guards the comparison at the end: had nothing been recorded, both reads would be empty
        // and would match without proving anything.
        QVERIFY(recorded.contains("\"daemonRestarts\":1"));

        // Written while no daemon runs, so the second one finds the switch off from its very
        // start.
        writeHomeFile(vorlixHome() + QStringLiteral("/diagnostics.json"), R"({"recordActivity":false})");
        startDaemon();
        DaemonFixture::tmux({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-s"), QStringLiteral("plain")});
        QVERIFY(watchStreamOnce());
        QVERIFY(activityRequest(QStringLiteral("spawn-shell")).value("ok", false));
        stopDaemon();
        // Compared byte for byte, so not even the second daemon's own start may be added to the
        // restarts.
        QCOMPARE(readHomeFile(recordedActivityPath()), recorded);
        // The fallback is true, so a summary without the key fails instead of passing as switched
        // off.
        QCOMPARE(activitySummary().value("recordingEnabled", true), false);
    }

    void anUnreadableFileIsSetAside_data()
    {
        QTest::addColumn<QByteArray>("unreadable");
        QTest::newRow("not JSON") << QByteArray("{\"days\": [");
        // This row is valid JSON with a value of the wrong type, so checking the syntax alone
        // would not be enough to find it unreadable.
        QTest::newRow("a counter that is text") << QByteArray(R"({"days":[{"date":"2020-01-01","sessions":"many"}]})");
    }

    void anUnreadableFileIsSetAside()
    {
        QFETCH(QByteArray, unreadable);
        writeHomeFile(recordedActivityPath(), unreadable);
        startDaemon();
        const QString aside = recordedActivityPath() + QStringLiteral(".unreadable-") + QDate::currentDate().toString(Qt::ISODate);
        // The file is moved some time after the start, so the test polls for it. If the 20 seconds
        // run out, the read below gives no bytes and the comparison fails.
        QDeadlineTimer deadline(20000);
        while (!QFileInfo::exists(aside) && !deadline.hasExpired())
            TestWait::run(50);
        QCOMPARE(readHomeFile(aside), unreadable);
        QVERIFY(activityRequest(QStringLiteral("ping")).value("ok", false));
        stopDaemon();
        // One message for the whole run: the failed read is not reported again at later writes or
        // at the stop.
        QCOMPARE(m_daemon->log().count(QStringLiteral("did not read")), 1);
        // Recording started afresh.
        QCOMPARE(dayCounter(activitySummary()["today"], "daemonRestarts"), 1);
    }
};

VORLIX_TEST_MAIN_CORE(ActivityRecordingTest)
#include "ActivityRecordingTest.moc"
