/*
 * Drives one running app through its accessibility tree, with a relay peer answering for the
 * account and a real tmux server holding the agent's pane. initTestCase puts the token, the routes
 * and the recorded day in place before the app starts, then keeps the window that the tests
 * search. The tests share that window and the page it shows, and Qt Test runs them in the order
 * they are declared. The terminal test therefore starts from the board that the test before it
 * left open. Changing the order of the tests, or the page one ends on, can break the next.
 */
#include "AccessibilityDesktop.h"
#include "AccessibleReader.h"
#include "RealAppRig.h"
#include "account/AccountTestSupport.h"
#include "support/EnvironmentSkip.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <RelayClientCore/RelayAuthTokenStore.h>
#include <relay/RelayTaskPeer.h>

#include <nlohmann/json.hpp>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTest>

using namespace std::chrono_literals;

// The task board and the Activity page of the built app on a desktop of its
// own, read as a screen reader reads them: signed in, the relay peer's tasks
// stand in their columns; the terminal button of a card whose agent works in
// a pane of this computer opens a native terminal panel on that pane (a tmux
// client on the pane's private viewer session); the Activity page shows the
// reference tool's summary of the recorded days.
class TaskBoardTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AccessibilityDesktop> m_desktop;
    std::unique_ptr<RealAppRig> m_rig;
    // Built on the rig's relay, so the rig has to exist first. setTasks replaces the whole list
    // that the peer holds.
    std::unique_ptr<RelayTaskPeer> m_board;
    // Empty until the app has started; report() checks this so that earlier failures can still be
    // described.
    std::optional<AccessibleReader> m_reader;
    // The root of most searches, set once at the end of initTestCase.
    AccessibleReader::Node m_window;
    QString m_pane;

    // Needs m_rig but not the reader, so it serves from the daemon's start onwards. Only the last
    // 6000 characters of the tree are kept.
    QString report() const
    {
        return m_rig->report() + QStringLiteral("\n=== tree\n")
            + (m_reader ? m_reader->dump(m_window).right(6000) : QString());
    }
    AccessibleReader &reader() { return *m_reader; }

    // One task for each of the four columns: new stands in To Do, in_progress in In Progress,
    // worker_done in Needs Review and verified in Done. Task t2 carries m_pane, so this must be
    // called after the tmux session is made, or the card would name an empty pane.
    nlohmann::json accountTasks() const
    {
        return nlohmann::json::array({
            {{"id", "t1"}, {"title", "Write the release notes"}, {"status", "new"}, {"agentTeam", "docs"}},
            {{"id", "t2"}, {"title", "Fix the login page"}, {"status", "in_progress"}, {"agentTeam", "web"},
             {"workingPane", m_pane.toStdString()}},
            {{"id", "t3"}, {"title", "Update the header"}, {"status", "worker_done"}, {"result", "done: 1.0 everywhere"}},
            {{"id", "t4"}, {"title", "Ship version 1.0"}, {"status", "verified"}},
        });
    }

    // The showing object of that role under `root` whose name is `name`.
    std::optional<AccessibleReader::Node> waitFor(const AccessibleReader::Node &root, const QString &role,
                                                  const QString &name)
    {
        // The search stays below `root`: given a column's list, it finds a card only if the card
        // stands in that column.
        return reader().waitFor(root, role, name, 20s);
    }

private Q_SLOTS:
    // The order matters: desktop, environment, daemon, pane, relay routes, recorded day, and the
    // app last. Qt Test calls cleanupTestCase even when this stops early, so members may still be
    // null there.
    void initTestCase()
    {
        const QString logs = TempHome::current()->path(QStringLiteral("logs"));
        QVERIFY(QDir().mkpath(logs));
        m_desktop = std::make_unique<AccessibilityDesktop>(logs);
        QString why;
        if (!m_desktop->start(&why))
            VORLIX_ENVIRONMENT_SKIP(QStringLiteral("no accessibility desktop here: ") + why);
        m_rig = std::make_unique<RealAppRig>();
        // A process takes its environment when it starts, so everything inserted here has to be in
        // place before startApp().
        m_rig->appEnvironment().insert(QStringLiteral("VORLIX_ACCESSIBILITY_IDENTIFIERS"), QStringLiteral("1"));
        m_desktop->applyTo(m_rig->appEnvironment());
        // Recording off, so the running daemon adds nothing to the days written
        // below, which stand for what it recorded earlier.
        QVERIFY(QDir().mkpath(m_rig->vorlixHome()));
        QFile diagnostics(m_rig->vorlixHome() + QStringLiteral("/diagnostics.json"));
        QVERIFY(diagnostics.open(QIODevice::WriteOnly));
        diagnostics.write(R"({"recordActivity":false})");
        // Closing flushes QFile's buffer, so the daemon finds the whole setting when it starts on
        // the next line.
        diagnostics.close();
        QVERIFY2(m_rig->startDaemon(), qPrintable(report()));
        // Started detached (-d), so the session has no client of its own and a client seen on this
        // pane later was attached by something else. -P with -F makes tmux print the new pane's
        // id.
        m_pane = m_rig->tmux({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-s"), QStringLiteral("agent"),
                              QStringLiteral("-P"), QStringLiteral("-F"), QStringLiteral("#{pane_id}")});
        // tmux pane ids look like %0, so empty output or an error text stops the test here and not
        // later at the terminal button.
        QVERIFY2(m_pane.startsWith(QLatin1Char('%')), qPrintable(report()));

        // Signed in: the stored account token, confirmed by the relay peer.
        using AccountTestSupport::tokenFor;
        RelayAuthTokenStore::save(tokenFor(42));
        RelayPeer &relay = m_rig->relay();
        // The id is the 42 that the stored token was made for. The e-mail address is what the
        // board test later looks for as the signed-in identity.
        relay.on("GET", "/api/auth/me", RelayPeerReply::json(200, {{"id", 42}, {"username", "ann"}, {"email", "ann@example.org"}}));
        // Enrolment is approved in the first answer, with a second token for the same account, so
        // no approval from another device has to be played.
        relay.on("POST", "/api/devices/enroll",
                 RelayPeerReply::json(200, {{"status", "approved"}, {"token", tokenFor(42, "enrolled").toStdString()},
                                            {"requestId", "r"}}));
        m_board = std::make_unique<RelayTaskPeer>(relay);
        m_board->setTasks(accountTasks());

        // What the daemon recorded today.
        const nlohmann::json days{{"days",
                                   {{{"date", QDate::currentDate().toString(Qt::ISODate).toStdString()}, {"sessions", 1},
                                     {"totalActiveMs", 7530000}, {"panesOpened", 3}, {"activeMsByKind", {{"claude", 7530000}}}}}}};
        // Opening for writing makes the file but not its folder, so the daemon folder must exist
        // by now; the daemon was started above.
        QFile recorded(m_rig->vorlixHome() + QStringLiteral("/daemon/activity.json"));
        QVERIFY(recorded.open(QIODevice::WriteOnly));
        recorded.write(QByteArray::fromStdString(days.dump()));
        recorded.close();

        // Without this the app would open on its first-launch sign-in page and not on the rail
        // that the tests use.
        m_rig->markFirstLaunchDone();
        QVERIFY2(m_rig->startApp(), qPrintable(report()));
        m_reader.emplace(m_desktop->accessibilityBus());
        const auto window = reader().mainWindow(m_rig->appPid(), 30s);
        QVERIFY2(window, qPrintable(report()));
        m_window = *window;
    }

    void boardShowsTheRelaysTasksInTheirColumns()
    {
        QVERIFY2(reader().openSurface(m_window, QStringLiteral("Account Board"), 20s), qPrintable(report()));
        const QList<QPair<QString, QString>> placed{{QStringLiteral("To Do"), QStringLiteral("Write the release notes")},
                                                     {QStringLiteral("In Progress"), QStringLiteral("Fix the login page")},
                                                     {QStringLiteral("Needs Review"), QStringLiteral("Update the header")},
                                                     {QStringLiteral("Done"), QStringLiteral("Ship version 1.0")}};
        // Each title is looked for inside its own column's list, so a card that is shown but
        // stands in the wrong column fails.
        for (const auto &[column, title] : placed) {
            const auto list = waitFor(m_window, QStringLiteral("list"), column);
            QVERIFY2(list, qPrintable(column + QStringLiteral(" is missing\n") + report()));
            QVERIFY2(waitFor(*list, QStringLiteral("list item"), title), qPrintable(title + QStringLiteral("\n") + report()));
        }
        const auto identity = waitFor(m_window, QStringLiteral("label"), QStringLiteral("ann@example.org"));
        QVERIFY2(identity, qPrintable(report()));
        // The identifier is read from the accessible description, which ties the address to the
        // board's identity label and not to some other text with the same address.
        QCOMPARE(reader().description(*identity), QStringLiteral("board-account-identity"));
        QVERIFY(reader().showsText(m_window, QStringLiteral("Verify")));
    }

    // An account of 10,000 tasks: the board shows its first cards, and its
    // column's scroll bar, dragged to the end, brings later cards.
    void tenThousandTasksShowTheirFirstCardsAndScroll()
    {
        nlohmann::json tasks = nlohmann::json::array();
        // Even numbers are new and odd ones in progress, so each of the two columns gets 5,000
        // cards and To Do holds Ticket 0, 2, 4 and so on.
        for (int i = 0; i < 10000; ++i)
            tasks.push_back({{"id", "k" + std::to_string(i)}, {"title", "Ticket " + std::to_string(i)},
                             {"status", i % 2 ? "in_progress" : "new"}, {"agentTeam", "core"}});
        m_board->setTasks(tasks);
        // Opened again, the board reads the account's tasks again.
        QVERIFY2(reader().openSurface(m_window, QStringLiteral("Activity"), 20s), qPrintable(report()));
        QVERIFY2(reader().openSurface(m_window, QStringLiteral("Account Board"), 20s), qPrintable(report()));
        const auto list = waitFor(m_window, QStringLiteral("list"), QStringLiteral("To Do"));
        QVERIFY2(list, qPrintable(report()));
        // Waits 60 s where the waitFor helper allows 20 s, because the board has to take in all
        // 10,000 tasks first.
        QVERIFY2(reader().waitFor(*list, QStringLiteral("list item"), QStringLiteral("Ticket 0"), 60s), qPrintable(report()));

        // Searched below the To Do list, so the bar of another column or of the page is not taken.
        const QList<AccessibleReader::Node> bars = reader().findAll(*list, [&](const AccessibleReader::Node &node) {
            return reader().role(node) == QLatin1String("scroll bar");
        });
        QVERIFY2(!bars.isEmpty(), qPrintable(report()));
        const std::optional<QRect> bar = reader().extents(bars.constFirst());
        QVERIFY2(bar, qPrintable(report()));
        // The number starts after the 7 characters of "Ticket ", so "Ticket 52" gives 52. With
        // even numbers only, Ticket 40 is the 21st card of the column. A name without a number
        // gives 0 and does not count.
        const auto laterCard = [&] {
            return !reader().findAll(*list, [&](const AccessibleReader::Node &node) {
                        const QString name = reader().name(node);
                        return reader().role(node) == QLatin1String("list item") && name.startsWith(QLatin1String("Ticket "))
                               && name.mid(7).toInt() >= 40;
                    }).isEmpty();
        };
        // Used only in the failure message, to tell which cards were showing.
        const auto cardNames = [&] {
            QStringList names;
            for (const AccessibleReader::Node &node : reader().findAll(*list, [&](const AccessibleReader::Node &n) {
                     return reader().role(n) == QLatin1String("list item");
                 }))
                names << reader().name(node);
            return names.join(QLatin1String(", "));
        };
        // A pointer drag down the middle of the bar. It presses 3 pixels below the top edge, where
        // the handle stands while the list is at its start, and lets go just above the bottom
        // edge.
        m_desktop->drag(QPoint(bar->center().x(), bar->top() + 3), QPoint(bar->center().x(), bar->bottom() - 1));
        QVERIFY2(RealAppRig::waitUntil(laterCard, 30s), qPrintable(cardNames() + QStringLiteral("\n") + report()));

        // The account's own tasks again, for what follows.
        m_board->setTasks(accountTasks());
        QVERIFY2(reader().openSurface(m_window, QStringLiteral("Activity"), 20s), qPrintable(report()));
        QVERIFY2(reader().openSurface(m_window, QStringLiteral("Account Board"), 20s), qPrintable(report()));
        // Waits for the small list to be back before ending, because the next test looks for its
        // column at once without opening the board.
        QVERIFY2(waitFor(m_window, QStringLiteral("list item"), QStringLiteral("Fix the login page")), qPrintable(report()));
    }

    // The in-progress card's terminal button: a native panel on its pane.
    void terminalButtonOpensANativePanelOnThePane()
    {
        const auto list = waitFor(m_window, QStringLiteral("list"), QStringLiteral("In Progress"));
        QVERIFY2(list, qPrintable(report()));
        // Task t2 is the only one in progress and the only one with a working pane, so the button
        // found in this column belongs to m_pane.
        const auto button = waitFor(*list, QStringLiteral("push button"), QStringLiteral("Attach Terminal (co-drive)"));
        QVERIFY2(button, qPrintable(report()));
        QVERIFY(reader().press(*button));
        // The viewer session's name holds the app's process id: for process 4321 the text sought
        // is "vorlix-view-4321-". A viewer of another app process does not match.
        const QString viewer = QStringLiteral("vorlix-view-%1-").arg(m_rig->appPid());
        // Kept outside the lambda so that the last client list can be shown on failure.
        QString clients;
        QVERIFY2(RealAppRig::waitUntil(
                     [&] {
                         clients = m_rig->tmux({QStringLiteral("list-clients"), QStringLiteral("-F"),
                                                QStringLiteral("#{client_session} #{pane_id}")});
                         return clients.contains(viewer) && clients.contains(m_pane);
                     },
                     30s),
                 qPrintable(clients + QStringLiteral("\n") + report()));
        // A screen reader finds the panel's terminal.
        const auto application = reader().application(m_rig->appPid(), 10s);
        QVERIFY(application);
        // Searches from the application's root and not from m_window, so a panel in a window of
        // its own is found too.
        QVERIFY2(RealAppRig::waitUntil(
                     [&] {
                         return !reader().findAll(*application, [&](const AccessibleReader::Node &node) {
                                     return reader().role(node) == QLatin1String("terminal");
                                 }).isEmpty();
                     },
                     15s),
                 qPrintable(reader().dump(*application).right(3000)));
        // The pane itself runs on: the panel only co-drives it.
        QVERIFY(m_rig->tmux({QStringLiteral("list-panes"), QStringLiteral("-a"), QStringLiteral("-F"), QStringLiteral("#{pane_id}")})
                    .split(QLatin1Char('\n'))
                    .contains(m_pane));
    }

    void activityShowsTheToolsSummary()
    {
        QVERIFY2(reader().openSurface(m_window, QStringLiteral("Activity"), 20s), qPrintable(report()));
        // The recorded 7,530,000 ms are 7,530 s, or 2 h 5 min 30 s; the page drops the seconds and
        // shows 2h 5m. The count of one also gives the singular "session".
        QVERIFY2(RealAppRig::waitUntil([&] { return reader().showsText(m_window, QStringLiteral("Today: 2h 5m, 1 session")); }, 20s),
                 qPrintable(report()));
        QVERIFY(reader().showsText(m_window, QStringLiteral("Panes Opened: 3, last 7 days")));
        QVERIFY(reader().showsText(m_window, QStringLiteral("Claude 2h 5m")));
        // Ties the page to the tool: its log must show the summary command.
        QVERIFY(m_rig->toolLog().contains(QLatin1String("activity summary")));
    }

    // The reader goes before the desktop whose bus it reads. The rig goes while the task peer
    // still exists, and the desktop the app ran on goes last.
    void cleanupTestCase()
    {
        m_reader.reset();
        m_rig.reset();
        m_board.reset();
        m_desktop.reset();
    }
};

VORLIX_TEST_MAIN_CORE(TaskBoardTest)
#include "TaskBoardTest.moc"
