// The task board's and Activity's lists whose rows come from outside, fed
// 10,000 rows each (a task's timeline from the relay peer's task board, the
// agent kinds of the reference tool's activity summary): each makes only the
// rows in sight, shows its first and scrolls to its last.

#include "account/AccountTestSupport.h"
#include "support/AppFixture.h"
#include "support/AppTestMain.h"
#include "support/MadeItems.h"
#include "support/TempHome.h"
#include "support/TestWait.h"

#include <RelayClientCore/RelayAuthTokenStore.h>
#include <TaskBoard/ActivityStore.h>
#include <TaskBoard/MacTaskBoardStore.h>
#include <relay/RelayTaskPeer.h>

#include <nlohmann/json.hpp>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTest>

using json = nlohmann::json;

// Each data row gets a fresh app from init(), then one of the two open functions prepares 10,000
// rows of data before showing the window and its surface. The shared test body then finds the list
// by its object name and hands it to lazyListFault, and cleanup() removes what the row left in the
// home folder.
class TaskBoardLongListsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AppFixture> m_app;
    // Built by openTimeline() on the relay of m_app, so it stays null in the activity row, where
    // resetting it does nothing.
    std::unique_ptr<RelayTaskPeer> m_board;

    static QString home() { return TempHome::current()->vorlixHome(); }

    // Signs in user 42, with the saved token, the profile and the enrolment all naming the same
    // id. The replies and the board are in place before the window is shown, so its first requests
    // already find them.
    void openTimeline()
    {
        using AccountTestSupport::tokenFor;
        RelayAuthTokenStore::save(tokenFor(42));
        m_app->relay().on("GET", "/api/auth/me",
                          RelayPeerReply::json(200, {{"id", 42}, {"username", "ann"}, {"email", "ann@example.org"}}));
        m_app->relay().on("POST", "/api/devices/enroll",
                          RelayPeerReply::json(200, {{"status", "approved"}, {"token", tokenFor(42, "enrolled").toStdString()},
                                                     {"requestId", "r"}}));
        m_board = std::make_unique<RelayTaskPeer>(m_app->relay());
        m_board->setTasks(json::array({{{"id", "long"}, {"title", "Long"}, {"status", "in_progress"}, {"agentTeam", "core"},
                                     {"createdAt", "2025-03-05T15:07:09Z"}, {"updatedAt", "2025-03-05T15:07:09Z"}}}));
        json events = json::array();
        // Events are one second apart because Qt::ISODate writes whole seconds; a smaller step
        // would give equal times. Event 9999 falls at 18:46:39, still on the same day.
        const QDateTime start(QDate(2025, 3, 5), QTime(16, 0), Qt::UTC);
        for (int i = 0; i < 10000; ++i)
            events.push_back({{"id", "e" + std::to_string(i)}, {"eventType", "comment"}, {"body", "Event " + std::to_string(i)},
                              {"createdAt", start.addSecs(i).toString(Qt::ISODate).toStdString()}});
        m_board->setEvents(QStringLiteral("long"), events);
        QVERIFY(m_app->showMainWindow());
        m_app->showSurface(QStringLiteral("account-board"));
        // The card is looked up again on every try, as it may not exist until the board has
        // loaded.
        QTRY_VERIFY_WITH_TIMEOUT(m_app->item(QStringLiteral("taskCard-long"))
                                     && m_app->item(QStringLiteral("taskCard-long"))->isVisible(), 20000);
        m_app->click(m_app->item(QStringLiteral("taskCard-long")));
    }

    void openActivity()
    {
        QVERIFY(QDir().mkpath(home() + QStringLiteral("/bin")));
        // QFile::copy refuses to overwrite, so an earlier copy has to go first. The result is not
        // checked because there may be none.
        QFile::remove(home() + QStringLiteral("/bin/vorlix"));
        QVERIFY(QFile::copy(qEnvironmentVariable("VORLIX_DAEMON_BIN"), home() + QStringLiteral("/bin/vorlix")));
        json kinds = json::object();
        // Times fall from 10,000,000 for agent-0 to 1,000 for agent-9999, with no ties. The JSON
        // object sorts its keys as text, so agent-10 comes before agent-2 in the file and the
        // times alone carry the numeric order.
        for (int i = 0; i < 10000; ++i)
            kinds["agent-" + std::to_string(i)] = (10000 - i) * 1000;
        // The day is today's date, taken at run time, so the data never grows old.
        const json day{{"date", QDate::currentDate().toString(Qt::ISODate).toStdString()}, {"sessions", 1},
                       {"totalActiveMs", 60000}, {"panesOpened", 1}, {"activeMsByKind", kinds}};
        QVERIFY(QDir().mkpath(home() + QStringLiteral("/daemon")));
        QFile file(home() + QStringLiteral("/daemon/activity.json"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(json{{"days", json::array({day})}}.dump()));
        // Closing flushes the file, so it is complete before the window opens.
        file.close();
        QVERIFY(m_app->showMainWindow());
        m_app->showSurface(QStringLiteral("activity"));
    }

private Q_SLOTS:
    void init()
    {
        AccountTestSupport::useBuiltInBases();
        AppFixture::Options options;
        options.relay = true;
        options.startDaemon = false;
        // A fixed size bounds how many rows can be in sight, whatever the screen.
        options.windowSize = QSize(1100, 760);
        m_app = std::make_unique<AppFixture>(options);
        QString why;
        QVERIFY2(m_app->start(&why), qPrintable(why));
    }
    void cleanup()
    {
        // The app goes first, so it is no longer running when its token and files are removed.
        // Clearing the token keeps the sign-in of one row out of the next.
        m_app.reset();
        m_board.reset();
        RelayAuthTokenStore::clear();
        QFile::remove(home() + QStringLiteral("/daemon/activity.json"));
        QFile::remove(home() + QStringLiteral("/bin/vorlix"));
    }

    void tenThousandRowsMakeOnlyTheRowsInSight_data()
    {
        QTest::addColumn<QString>("surface");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("row");
        QTest::newRow("task timeline") << "timeline" << "demandTimeline" << "timelineLine-";
        QTest::newRow("activity agent mix") << "activity" << "activityMixList" << "activityMixRow-";
    }
    void tenThousandRowsMakeOnlyTheRowsInSight()
    {
        QFETCH(QString, surface);
        QFETCH(QString, list);
        QFETCH(QString, row);
        if (surface == QLatin1String("timeline"))
            openTimeline();
        else
            openActivity();
        // A failed QVERIFY returns only from the open function it stands in, so without this check
        // the test would go on and wait for a list that was never opened.
        if (QTest::currentTestFailed())
            return;
        QQuickItem *root = m_app->window()->contentItem();
        QTRY_VERIFY_WITH_TIMEOUT(shownItem(root, list), 20000);
        // The suffixes 0 and 9999 name the first and last of the 10,000 rows, for example
        // timelineLine-0 and timelineLine-9999. An empty text means no fault; any other text
        // becomes the failure message.
        const QString fault = lazyListFault(root, shownItem(root, list), row, row + QLatin1Char('0'), row + QStringLiteral("9999"));
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
};

VORLIX_TEST_MAIN_APP(TaskBoardLongListsTest)
#include "TaskBoardLongListsTest.moc"
