// The Activity store running the daemon's tool: the reference tool over a
// recorded activity file, no tool at all, and stand-in tools (scripts run as
// real processes) that do not know the command, fail, cannot start, hang
// past the time limit, or are asked again while they run.
#include "support/TempHome.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <Foundation/LanguageManager.h>
#include <Platform/ProcessRunner.h>
#include <TaskBoard/ActivityStore.h>

#include <nlohmann/json.hpp>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using StorePhase = LoadState::Kind;

// Drives ActivityStore through real child processes: each test puts a tool at one fixed path in
// the temporary home, calls load() and waits until the store leaves its Loading phase. What the
// tool prints, its exit code or its absence then shows up as the phase, the message text and the
// summary values. The home and the app language are shared by the tests, so the tool is removed
// after each one and a test that switches language goes back to English.
class ActivityStoreTest : public QObject {
    Q_OBJECT

    static QString home() { return TempHome::current()->vorlixHome(); }
    static QString toolPath() { return home() + QStringLiteral("/bin/vorlix"); }

    // A failed check in here returns from this helper only; the calling test runs on, though
    // QtTest has already marked it failed. With no permissions given, the file keeps those it was
    // created with.
    static void writeFile(const QString &path, const QByteArray &content, QFile::Permissions permissions = {})
    {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        if (permissions)
            QVERIFY(file.setPermissions(permissions));
    }
    // The old tool is removed first, because truncating it would keep the same file with its old
    // permissions.
    static void installScript(const QByteArray &body)
    {
        QFile::remove(toolPath());
        writeFile(toolPath(), "#!/bin/sh\n" + body + "\n",
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Call it after load(): Idle also counts as settled, so before a load it returns true at once.
    // The 20 s limit bounds a store that never leaves Loading.
    static bool settle(ActivityStore &store)
    {
        return TestWait::until([&] { return store.loadState().kind() != StorePhase::Loading; }, 20000);
    }

private Q_SLOTS:
    void cleanup() { QFile::remove(toolPath()); }

    // The reference tool reads the recorded days; the report shows them.
    void referenceToolSummary()
    {
        // QFile::copy does not overwrite, so a leftover tool would make the copy below fail.
        QFile::remove(toolPath());
        QVERIFY(QDir().mkpath(home() + QStringLiteral("/bin")));
        QVERIFY(QFile::copy(qEnvironmentVariable("VORLIX_DAEMON_BIN"), toolPath()));
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        // One recorded day, in an array because of the extra brace level. Its kinds add up to the
        // total: 7,000,000 + 530,000 = 7,530,000 ms.
        const nlohmann::json days{{"days",
                                   {{{"date", today.toStdString()}, {"sessions", 1}, {"totalActiveMs", 7530000},
                                     {"panesOpened", 3}, {"activeMsByKind", {{"claude", 7000000}, {"codex", 530000}}},
                                     {"featureCounts", {{"board", 4}}}, {"pairingConnected", 1}, {"pairingDisconnected", 7}}}}};
        writeFile(home() + QStringLiteral("/daemon/activity.json"), QByteArray::fromStdString(days.dump()));
        writeFile(home() + QStringLiteral("/diagnostics.json"), R"({"recordActivity":false,"shareCrashReports":true})");

        ActivityStore store(SystemProcessRunner::shared());
        QCOMPARE(store.loadState().kind(), StorePhase::Idle);
        store.load();
        // load() returns while the tool is still running, so the phase can be seen before the
        // event loop turns.
        QCOMPARE(store.loadState().kind(), StorePhase::Loading);
        QVERIFY(settle(store));
        QCOMPARE(store.loadState().kind(), StorePhase::Loaded);
        // A single recorded day still gives a full 14 day span, ending today.
        QCOMPARE(store.summary().last14Days.size(), 14);
        QCOMPARE(store.summary().last14Days.last().date, today);
        // This comes from recordActivity in diagnostics.json; days already recorded are shown all
        // the same.
        QVERIFY(!store.recordingEnabled());
        QVERIFY(!store.isEmptyOfActivity());
        // 7,530,000 ms is 125.5 minutes; the odd half minute is dropped, giving 2h 5m.
        QCOMPARE(store.todayValue(), QStringLiteral("2h 5m"));
        QCOMPARE(store.todaySubtitle(), QStringLiteral("1 session"));
        QCOMPARE(store.panesValue(), QStringLiteral("3"));
        // 1 connected out of 1 + 7 samples is 12.5 %, shown rounded up.
        QCOMPARE(store.uptimeValue(), QStringLiteral("13%"));
        QCOMPARE(store.topFeature(), QStringLiteral("board"));
        QCOMPARE(store.agentMix()->count(), 2);
        QCOMPARE(store.chart()->count(), 14);
        // Shown already, the summary's texts are read again in a new language.
        // So are the chart's durations and the agent mix's labels, every row.
        QSignalSpy reworded(&store, &ActivityStore::summaryChanged);
        // The spies are made after the load, so the changes it caused are not counted; two
        // language switches then give exactly two signals each.
        QSignalSpy chartReworded(store.chart(), &QAbstractItemModel::dataChanged);
        QSignalSpy mixReworded(store.agentMix(), &QAbstractItemModel::dataChanged);
        LanguageManager::shared().setLanguage(QStringLiteral("de"));
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
        QCOMPARE(reworded.count(), 2);
        for (const QSignalSpy *spy : {&chartReworded, &mixReworded}) {
            QCOMPARE(spy->count(), 2);
            // Arguments 0 and 1 of dataChanged are the first and last index: rows 0 to 13 for the
            // chart, 0 to 1 for the mix.
            QCOMPARE(spy->constLast().at(0).toModelIndex().row(), 0);
            const int rows = spy == &chartReworded ? 14 : 2;
            QCOMPARE(spy->constLast().at(1).toModelIndex().row(), rows - 1);
        }

        // Gone: the daemon is not installed; the last summary stays.
        QVERIFY(QFile::remove(toolPath()));
        // No wait here: with no tool to start, the phase is set before load() returns.
        // commandUnavailable() stays false, which tells a missing tool from one that does not know
        // the command.
        store.load();
        QCOMPARE(store.loadState().kind(), StorePhase::Unavailable);
        QVERIFY(!store.commandUnavailable());
        QCOMPARE(store.summary().last14Days.size(), 14);
    }

    // The top feature is named in the language shown, never by the daemon's
    // command; a feature the app has no name for stays as the daemon wrote it.
    void featuresAreNamed_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("feature");
        QTest::addColumn<QString>("name");
        QTest::newRow("agent history") << "en" << "claude-history" << "Agent history";
        QTest::newRow("in German") << "de" << "claude-history" << "Agentenverlauf";
        QTest::newRow("agent teams in Japanese") << "ja" << "crew" << "エージェントチーム";
        QTest::newRow("unnamed") << "de" << "board" << "board";
    }
    void featuresAreNamed()
    {
        QFETCH(QString, language);
        QFETCH(QString, feature);
        QFETCH(QString, name);
        LanguageManager::shared().setLanguage(language);
        // A failed QCOMPARE returns early, so the guard is what restores English for the next row.
        const auto english = qScopeGuard([] { LanguageManager::shared().setLanguage(QStringLiteral("en")); });
        QCOMPARE(ActivityStore::featureName(feature), name);
    }

    // The message column is read in three ways: empty expects commandUnavailable(), a trailing
    // space marks a prefix, and other text must match exactly.
    void failingTools_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<StorePhase>("phase");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown command") << QByteArray("echo 'vorlix: Unknown command: activity' >&2; exit 64") << true
                                         << StorePhase::Unavailable << "";
        QTest::newRow("unknown subcommand") << QByteArray("echo 'Unknown activity subcommand: summary' >&2; exit 1") << true
                                            << StorePhase::Unavailable << "";
        // The spaces and newline around the tool's error output are trimmed before it is shown.
        QTest::newRow("its own words") << QByteArray("printf '  database locked \\n' >&2; exit 2") << true << StorePhase::Failed
                                       << "database locked";
        QTest::newRow("nothing said") << QByteArray("exit 3") << true << StorePhase::Failed << "Activity command failed (exit 3)";
        // Valid JSON and exit code 0 are not enough; the output must also read as a summary.
        QTest::newRow("not a summary") << QByteArray("echo '{\"today\":{}}'") << true << StorePhase::Failed << "Couldn't read activity data";
        QTest::newRow("cannot start") << QByteArray("exit 0") << false << StorePhase::Failed << "Failed to run: ";
    }
    void failingTools()
    {
        QFETCH(QByteArray, script);
        QFETCH(bool, executable);
        QFETCH(StorePhase, phase);
        QFETCH(QString, message);
        installScript(script);
        // installScript sets the execute bit, so it is taken off afterwards. With no execute bit
        // at all, even root cannot start the script.
        if (!executable)
            QVERIFY(QFile::setPermissions(toolPath(), QFile::ReadOwner | QFile::WriteOwner));
        ActivityStore store(SystemProcessRunner::shared());
        store.load();
        QVERIFY(settle(store));
        QCOMPARE(store.loadState().kind(), phase);
        if (message.endsWith(QLatin1Char(' ')))
            QVERIFY2(store.loadState().text().startsWith(message), qPrintable(store.loadState().text()));
        else if (message.isEmpty())
            QVERIFY(store.commandUnavailable());
        else
            QCOMPARE(store.loadState().text(), message);
    }

    // A tool that hangs is ended at the time limit and said so.
    void aHangingToolIsEnded()
    {
        // exec makes sleep replace the shell, so the process that is ended is the one that hangs.
        // Its 30 s outlast the wait in settle, so only the 400 ms limit can let this pass.
        installScript("exec sleep 30");
        ActivityStore store(SystemProcessRunner::shared(), {}, nullptr, 400ms);
        store.load();
        QVERIFY(settle(store));
        QCOMPARE(store.loadState().kind(), StorePhase::Failed);
        QVERIFY2(store.loadState().text().contains(QLatin1String("0.4")), qPrintable(store.loadState().text()));

        // Kept as its key: already shown, it follows a language switch.
        const QString english = store.loadState().text();
        LanguageManager::shared().setLanguage(QStringLiteral("de"));
        const QString german = store.loadState().text();
        // Looked up while German is still set; the comparisons wait until English is back, so a
        // failure leaves no German behind.
        const QString expected = LanguageManager::text(QStringLiteral("taskboard.activity.timed_out"), {QStringLiteral("0.4")});
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
        QCOMPARE(german, expected);
        QVERIFY2(german != english, qPrintable(german));
    }

    // Asked again while the tool runs: the running tool answers every ask.
    void oneRunAtATime()
    {
        const QString runs = home() + QStringLiteral("/runs.log");
        // Each start appends one line to the log, and the one second sleep keeps the first run
        // alive during the other two asks. A second start would leave a second "run" line.
        installScript("echo run >> '" + runs.toUtf8() + "'; sleep 1; exit 3");
        ActivityStore store(SystemProcessRunner::shared());
        store.load();
        store.load();
        store.load();
        QCOMPARE(store.loadState().kind(), StorePhase::Loading);
        QVERIFY(store.isRunning());
        QVERIFY(settle(store));
        QFile log(runs);
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll(), QByteArray("run\n"));
        QCOMPARE(store.loadState().text(), QStringLiteral("Activity command failed (exit 3)"));
    }
};

VORLIX_TEST_MAIN_CORE(ActivityStoreTest)
#include "ActivityStoreTest.moc"
