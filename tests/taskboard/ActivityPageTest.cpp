// The Activity page in the app's own composition, over the reference tool in
// the home folder: the report of the recorded days, the notice while the
// daemon does not record, the empty state, and the warning without a tool.
// Screenshots of the report and of the empty page go to the test output.

#include "support/AppFixture.h"
#include "support/AppTestMain.h"
#include "support/TempHome.h"
#include "support/TestWait.h"

#include <Foundation/LanguageManager.h>
#include <TaskBoard/ActivityStore.h>

#include <nlohmann/json.hpp>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTest>

using json = nlohmann::json;

// init gives each test a fresh app, and a test then puts files into the home folder before it
// opens the page: the tool in bin, the days in daemon/activity.json, the recording switch in
// diagnostics.json. What the page shows follows from which of them exist. The tests share one
// temporary home, so cleanup has to remove the files again.
class ActivityPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;

    static QString home() { return TempHome::current()->vorlixHome(); }
    // QVERIFY returns from the function it stands in, so the helpers that use it return void. A
    // failed check leaves only the helper: the test is marked as failed, but its next lines still
    // run.
    static void writeFile(const QString &path, const QByteArray &content)
    {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    static void installTool()
    {
        // QFile::copy does not overwrite, so an earlier tool, such as the failing script of the
        // last test, has to go first.
        QFile::remove(home() + QStringLiteral("/bin/vorlix"));
        QVERIFY(QDir().mkpath(home() + QStringLiteral("/bin")));
        QVERIFY(QFile::copy(qEnvironmentVariable("VORLIX_DAEMON_BIN"), home() + QStringLiteral("/bin/vorlix")));
    }
    // Fourteen recorded days of an agent mix, ending today.
    static void recordDays()
    {
        json days = json::array();
        const QDate today = QDate::currentDate();
        for (int back = 13; back >= 0; --back) {
            // Active time grows by 17 minutes a day, from 17 on the oldest day to 14 * 17 = 238
            // today. The three kinds get 40, 15 and 5 seconds of each minute, which add up to the
            // day's total.
            const qint64 minutes = (14 - back) * 17;
            days.push_back({{"date", today.addDays(-back).toString(Qt::ISODate).toStdString()},
                            {"sessions", back % 3 + 1},
                            {"totalActiveMs", minutes * 60000},
                            {"panesOpened", 2},
                            {"activeMsByKind", {{"claude", minutes * 40000}, {"codex", minutes * 15000}, {"gemini", minutes * 5000}}},
                            {"crewSpawns", back == 0 ? 2 : 0},
                            {"pairingConnected", 3},
                            {"pairingDisconnected", 1},
                            {"featureCounts", {{"task-board", 6}, {"live-terminal", 11}}}});
        }
        writeFile(home() + QStringLiteral("/daemon/activity.json"), QByteArray::fromStdString(json{{"days", days}}.dump()));
    }
    // Looked up afresh on each call, and null as long as the page's item cannot be found.
    ActivityStore *store() const
    {
        QQuickItem *page = m_app->item(QStringLiteral("activityView"));
        return page ? page->property("store").value<ActivityStore *>() : nullptr;
    }
    // Opens the page and waits until its first read is over. Loaded, failed and unavailable all
    // end the wait, so a true result says only that the read finished; the caller still checks
    // how.
    bool showActivity()
    {
        if (!m_app->showMainWindow())
            return false;
        m_app->showSurface(QStringLiteral("activity"));
        return TestWait::until([&] {
            ActivityStore *activity = store();
            return activity && !activity->loadState().isBusy();
        }, 20000);
    }
    // An item that does not exist counts as not shown, so the negative checks hold both for a
    // hidden part and for one never created.
    bool shows(const QString &name) const
    {
        QQuickItem *found = m_app->item(name);
        return found && found->isVisible();
    }
    QString textOf(const QString &name) const { return m_app->item(name)->property("text").toString(); }
    QString messageOf(const QString &name) const { return m_app->item(name)->property("message").toString(); }

private Q_SLOTS:
    void init()
    {
        AppFixture::Options options;
        // The page gets its data by running the tool, so these tests need no daemon.
        options.startDaemon = false;
        options.windowSize = QSize(1100, 760);
        m_app = std::make_unique<AppFixture>(options);
        QString why;
        // TestWait.h's QVERIFY2 works out the description only after the check has failed, so
        // `why` already holds what start wrote into it.
        QVERIFY2(m_app->start(&why), qPrintable(why));
    }
    void cleanup()
    {
        // The app goes first, so it is no longer running when its files are removed.
        m_app.reset();
        // The language is shared by the whole process, and a test that fails while it is German
        // never reaches its own reset.
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
        QFile::remove(home() + QStringLiteral("/daemon/activity.json"));
        QFile::remove(home() + QStringLiteral("/diagnostics.json"));
        QFile::remove(home() + QStringLiteral("/bin/vorlix"));
    }

    void reportOfTheRecordedDays()
    {
        installTool();
        recordDays();
        QVERIFY(showActivity());
        QVERIFY(store()->loadState().isLoaded());
        QTRY_VERIFY(shows(QStringLiteral("activityReport")));
        QVERIFY(!shows(QStringLiteral("activityRecordingOff")));
        QVERIFY(!shows(QStringLiteral("activityWarning")));
        // Today's 238 minutes are 3 hours and 58 minutes.
        QCOMPARE(m_app->item(QStringLiteral("activityToday"))->property("value").toString(), QStringLiteral("3h 58m"));
        // Each day has 3 connections and 1 disconnection, so any span of them gives 3 / 4.
        QCOMPARE(m_app->item(QStringLiteral("activityUptime"))->property("value").toString(), QStringLiteral("75%"));
        // live-terminal leads task-board by 11 to 6 on every day.
        QCOMPARE(m_app->item(QStringLiteral("activityTopFeature"))->property("value").toString(), QStringLiteral("live-terminal"));
        QCOMPARE(store()->chart()->count(), 14);
        QVERIFY(m_app->render(QStringLiteral("activity-report")));
    }

    // Recording off: the notice above whatever was recorded before.
    void recordingOffNotice()
    {
        installTool();
        recordDays();
        // The app is already running, but the page has not been opened, so its first read comes
        // after this file is in place.
        writeFile(home() + QStringLiteral("/diagnostics.json"), R"({"recordActivity":false})");
        QVERIFY(showActivity());
        QTRY_VERIFY(shows(QStringLiteral("activityRecordingOff")));
        QVERIFY(shows(QStringLiteral("activityReport")));
    }

    void nothingRecorded()
    {
        // The tool is there but no days are recorded: the read works and finds nothing, which must
        // not look like a failure.
        installTool();
        QVERIFY(showActivity());
        QTRY_VERIFY(shows(QStringLiteral("activityEmpty")));
        QVERIFY(!shows(QStringLiteral("activityReport")));
        QVERIFY(m_app->render(QStringLiteral("activity-empty")));
    }

    void noToolInstalled()
    {
        QVERIFY(showActivity());
        // Unavailable has two causes: no tool at all, as here, or a tool that does not know the
        // command. commandUnavailable is true only for the second, and the warning's text depends
        // on which it is.
        QVERIFY(store()->loadState().isUnavailable() && !store()->commandUnavailable());
        QTRY_VERIFY(shows(QStringLiteral("activityWarning")));
        QCOMPARE(messageOf(QStringLiteral("activityWarning")), QStringLiteral("Daemon not installed"));
        // The tool arrives: refresh shows the report's empty state.
        installTool();
        // The page does not have to be reopened: the refresh button alone must lead from the
        // warning to a new read.
        m_app->click(m_app->item(QStringLiteral("activityRefresh")));
        QTRY_VERIFY_WITH_TIMEOUT(shows(QStringLiteral("activityEmpty")), 20000);
    }

    // A tool that fails: the failure in the language now, and a retry that
    // reads again once the tool works.
    void aFailedRunOffersARetry()
    {
        const QString tool = home() + QStringLiteral("/bin/vorlix");
        // The script prints nothing, so the message can only be built from its exit status.
        writeFile(tool, "#!/bin/sh\nexit 3\n");
        // writeFile does not make the file executable, and without that the script could not start
        // and never return its 3.
        QVERIFY(QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(showActivity());
        QVERIFY(store()->loadState().isFailed());
        QTRY_VERIFY(shows(QStringLiteral("activityFailed")));
        QCOMPARE(messageOf(QStringLiteral("activityFailed")), QStringLiteral("Activity command failed (exit 3)"));
        // No new run is asked for here: the failure already on show must change its words with the
        // language, keeping the status 3 as its argument.
        LanguageManager::shared().setLanguage(QStringLiteral("de"));
        QTRY_COMPARE(messageOf(QStringLiteral("activityFailed")),
                     LanguageManager::text(QStringLiteral("taskboard.activity.command_failed"), {QStringLiteral("3")}));
        LanguageManager::shared().setLanguage(QStringLiteral("en"));

        // With a working tool in place and no recorded days, a successful retry ends in the empty
        // state, not the report.
        installTool();
        // The button is searched for inside the failure item, because its name belongs to the
        // general empty-state part and not to this page.
        auto *retry = m_app->item(QStringLiteral("activityFailed"))->findChild<QQuickItem *>(QStringLiteral("emptyStatePrimary"));
        QVERIFY(retry && retry->isVisible());
        m_app->click(retry);
        QTRY_VERIFY_WITH_TIMEOUT(shows(QStringLiteral("activityEmpty")), 20000);
    }
};

VORLIX_TEST_MAIN_APP(ActivityPageTest)
#include "ActivityPageTest.moc"
