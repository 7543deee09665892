// The surfaces whose size comes from outside, opened in the app as its
// composition root builds it, against the relay peer on loopback, each with
// its large fixture and with a 10-item one in the same run:
// - inbox: a thread holding one 5 MB message (beside a thread of 10 short
//   messages), from the page shown until the message's body is drawn;
// - decision: a thread whose decision card offers 10,000 options (beside
//   one of 10), until its first option is drawn;
// - board: an Account Board of 10,000 tasks (beside 10), until its first
//   card is drawn;
// - local_servers: a computer with 5,000 listening ports (beside 10), until
//   its first row is drawn;
// - agent_team: another computer's roster of 10,000 agent teams (beside
//   10), until its first team's card is drawn;
// - failure: the board's failure view with a relay message of 3,000
//   characters (beside one of 10), until its message is drawn.
// The two fixtures of a list share their first rows, so a list is open once
// it holds this fixture's rows (not the other's, still shown) and its first
// is drawn.
// Each large surface is then scrolled to its end and closed (another page
// shown), while a probe posts an event to the GUI thread every 10 ms and
// samples the resident memory. Prints per surface
// "ratio scale_open_<surface> X" (large open / small open, median over the
// rounds; goal at most 3), "stall_ms_<surface> Y" (the longest GUI-thread
// stall while the large surface opens, scrolls and closes; goal at most
// 100; "stall_ms_<surface>_small" is the same with the 10-item fixture) and
// "rss_growth_mib_<surface> Z" (goal at most 150), and exits 1 when a goal is
// missed. VORLIX_BENCH_ROUNDS (3) sets the rounds. The relay peer serves from
// this process's GUI thread: its fixtures are filled before each probe starts,
// and it serialises a task list once, as it is set.

#include "support/AccountToken.h"
#include "support/AppFixture.h"
#include "support/GuiStallProbe.h"
#include "support/OffscreenRun.h"
#include "support/TempHome.h"
#include "support/TestWait.h"

#include <App/AppRendering.h>
#include <RelayClientCore/RelayAuthTokenStore.h>
#include <relay/RelayCrewPeer.h>
#include <relay/RelayInboxPeer.h>
#include <relay/RelayMacsPeer.h>
#include <relay/RelayTaskPeer.h>

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QSysInfo>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>


using nlohmann::json;

namespace {

constexpr double kGoalRatio = 3;
constexpr qint64 kGoalStallMs = 100;
constexpr double kGoalGrowthMiB = 150;

AppFixture *g_app = nullptr;

int rounds()
{
    const int value = qEnvironmentVariableIntValue("VORLIX_BENCH_ROUNDS");
    return value > 0 ? value : 3;
}

// The first item of that name in the window that is drawn.
QQuickItem *visibleNamed(QQuickItem *root, const QString &name)
{
    if (!root || !root->isVisible())
        return nullptr;
    if (root->objectName() == name)
        return root;
    const QList<QQuickItem *> children = root->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = visibleNamed(child, name))
            return found;
    }
    return nullptr;
}
QQuickItem *shown(const QString &name)
{
    return g_app->window() ? visibleNamed(g_app->window()->contentItem(), name) : nullptr;
}

// Runs the event loop until `done` holds (true) or `boundMs` passes (false).
bool waitFor(const std::function<bool()> &done, int boundMs = 120000)
{
    return TestWait::until(done, boundMs);
}

// Leaves the surface shown for a quiet one and lets the window settle.
void leave()
{
    g_app->showSurface(QStringLiteral("settings"));
    waitFor([] { return shown(QStringLiteral("settingsView")) != nullptr; }, 20000);
    TestWait::run(300);
}

// The number of rows of the list of that name that is drawn, or -1.
int rowsOf(const QString &list, QQuickItem *within = nullptr)
{
    QQuickItem *view = within ? visibleNamed(within, list) : shown(list);
    return view ? view->property("count").toInt() : -1;
}

void clickShown(const QString &name)
{
    if (QQuickItem *target = shown(name))
        g_app->click(target);
}

// Scrolls the list to its end and waits until `last` is drawn.
void scrollToEnd(const QString &list, const QString &last)
{
    if (QQuickItem *view = shown(list))
        QMetaObject::invokeMethod(view, "positionViewAtEnd");
    waitFor([&] { return last.isEmpty() || shown(last) != nullptr; }, 20000);
    TestWait::run(200);
}

// Opens the Inbox on the thread of that row, coming back from a thread open.
void openThread(const QString &row)
{
    g_app->showSurface(QStringLiteral("inbox"));
    const QString back = QStringLiteral("inbox-thread-back");
    waitFor([&] { return shown(row) != nullptr || shown(back) != nullptr; });
    if (!shown(row)) {
        clickShown(back);
        waitFor([&] { return shown(row) != nullptr; });
    }
    clickShown(row);
}

// One surface: how it is filled for a size, opened until its first content
// is drawn, scrolled and left.
struct Surface {
    const char *name;
    std::function<void(bool large)> fill;
    std::function<void(bool large)> open;
    std::function<bool(bool large)> opened;
    std::function<void(bool large)> scroll;
};

struct Figures {
    double ratio = 0;
    qint64 stallMs = 0;
    double growthMiB = 0;
};

// The peers are filled before it (their work is not the app's).
double openMs(const Surface &surface, bool large)
{
    QElapsedTimer timer;
    timer.start();
    surface.open(large);
    if (!waitFor([&] { return surface.opened(large); }))
        std::fprintf(stderr, "%s (%s) did not open\n", surface.name, large ? "large" : "small");
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

Figures measure(const Surface &surface)
{
    std::vector<double> small;
    std::vector<double> large;
    Figures figures;
    qint64 smallStallMs = 0;
    for (int round = 0; round < rounds(); ++round) {
        leave();
        surface.fill(false);
        {
            // The same open with 10 items: the floor of the stall figure.
            GuiStallProbe floor;
            small.push_back(openMs(surface, false));
            surface.scroll(false);
            leave();
            floor.finish();
            smallStallMs = std::max(smallStallMs, floor.worstDelayMs());
        }
        surface.fill(true);
        GuiStallProbe probe;
        large.push_back(openMs(surface, true));
        surface.scroll(true);
        leave();
        probe.finish();
        figures.stallMs = std::max(figures.stallMs, probe.worstDelayMs());
        figures.growthMiB = std::max(figures.growthMiB, double(probe.rssGrowthBytes()) / (1024 * 1024));
        std::printf("round %s %d small_ms %.1f large_ms %.1f stall_ms %lld\n", surface.name, round, small.back(),
                    large.back(), static_cast<long long>(probe.worstDelayMs()));
        std::fflush(stdout);
    }
    const double smallMs = median(small);
    figures.ratio = smallMs > 0 ? median(large) / smallMs : 0;
    std::printf("ratio scale_open_%s %.2f\n", surface.name, figures.ratio);
    std::printf("stall_ms_%s %lld\n", surface.name, static_cast<long long>(figures.stallMs));
    std::printf("stall_ms_%s_small %lld\n", surface.name, static_cast<long long>(smallStallMs));
    std::printf("rss_growth_mib_%s %.1f\n", surface.name, figures.growthMiB);
    std::fflush(stdout);
    return figures;
}

json task(int i, const char *status)
{
    return {{"id", "t" + std::to_string(i)}, {"title", "Task " + std::to_string(i) + " of the release train"},
            {"status", status}, {"agentTeam", "core"}, {"createdAt", "2025-03-05T15:07:09Z"},
            {"updatedAt", "2025-03-05T15:07:09.123Z"}};
}

json port(int64_t number, const char *origin)
{
    return {{"port", number}, {"process", "node"}, {"bindAddr", "127.0.0.1"}, {"reachable", false},
            {"listening", true}, {"origin", origin}};
}

} // namespace

int main(int argc, char **argv)
{
    runOffscreen();
    qputenv("VORLIX_DAEMON_BIN", VORLIX_DAEMON_BIN);
    TempHome home;
    prepareAppRendering();
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);

    AppFixture::Options options;
    options.startDaemon = false;
    options.relay = true;
    options.windowSize = QSize(1180, 760);
    AppFixture fixture(options);
    QString why;
    if (!fixture.start(&why)) {
        std::fprintf(stderr, "the app did not start: %s\n", qPrintable(why));
        return 1;
    }
    g_app = &fixture;

    // One signed-in account on every peer.
    const QString token = TestAccount::token(R"({"user_id":7,"n":"scale"})");
    RelayAuthTokenStore::save(token);
    RelayPeer &relay = fixture.relay();
    relay.on("GET", "/api/auth/me", RelayPeerReply::json(200, {{"id", 7}, {"username", "ann"}, {"email", "ann@example.org"}}));
    relay.on("POST", "/api/devices/enroll",
             RelayPeerReply::json(200, {{"status", "approved"}, {"token", token.toStdString()}, {"requestId", "r"}}));
    RelayInboxPeer inbox(relay);
    inbox.setBearerToken(token.toUtf8());
    RelayMacsPeer macs(relay);
    macs.setBearerToken(token.toUtf8());
    macs.putMac({{"id", 4}, {"machineName", QSysInfo::machineHostName().toStdString()}, {"connected", true}});

    // The fixtures, made once.
    const double now = double(QDateTime::currentMSecsSinceEpoch());
    std::string log;
    for (int line = 0; log.size() < 5u * 1024 * 1024; ++line)
        log += "build step " + std::to_string(line) + ": compiled and linked without a warning\n";
    json shortThread = json::array();
    for (int id = 1; id <= 10; ++id)
        shortThread.push_back({{"id", id}, {"kind", "message"}, {"body", "short message " + std::to_string(id)},
                               {"direction", "in"}, {"createdAtMs", now - (11 - id) * 60000.0}});
    inbox.putThread({{"agentSlug", "short"}, {"agentDisplay", "Short"}, {"lastPreview", "short"}, {"lastAtMs", now - 60000},
                     {"unreadCount", 0}, {"decisionCount", 0}});
    inbox.putThread({{"agentSlug", "paster"}, {"agentDisplay", "Paster"}, {"lastPreview", "a log"}, {"lastAtMs", now - 30000},
                     {"unreadCount", 0}, {"decisionCount", 0}});
    inbox.setMessages(QStringLiteral("short"), shortThread);
    inbox.setMessages(QStringLiteral("paster"),
                      json::array({{{"id", 1}, {"kind", "message"}, {"body", log}, {"direction", "in"}, {"createdAtMs", now - 30000}}}));
    // A decision of 10,000 options, and one of 10.
    const auto decision = [&](const char *slug, int options) {
        json rows = json::array();
        for (int i = 0; i < options; ++i)
            rows.push_back({{"k", "k" + std::to_string(i)}, {"label", "Option " + std::to_string(i)}});
        inbox.putThread({{"agentSlug", slug}, {"agentDisplay", slug}, {"lastPreview", "a choice"}, {"lastAtMs", now - 20000},
                         {"unreadCount", 0}, {"decisionCount", 1}});
        const json card{{"question", "Pick one"}, {"options", rows}, {"recommended", "k1"}, {"state", "open"}};
        inbox.setMessages(QString::fromLatin1(slug),
                          json::array({{{"id", 1}, {"title", "Pick one"}, {"body", ""}, {"kind", "report"}, {"direction", "in"},
                                        {"createdAtMs", now - 20000}, {"payload", {{"card", "decision"}, {"decision", card}}}}}));
    };
    decision("decider", 10000);
    decision("chooser", 10);
    json manyTasks = json::array();
    json fewTasks = json::array();
    for (int i = 0; i < 10000; ++i)
        manyTasks.push_back(task(i, i % 2 ? "in_progress" : "new"));
    for (int i = 0; i < 10; ++i)
        fewTasks.push_back(task(i, i % 2 ? "in_progress" : "new"));
    json manyPorts = json::array();
    json fewPorts = json::array();
    for (int i = 0; i < 5000; ++i)
        manyPorts.push_back(port(10000 + i, i < 2500 ? "pinned" : "discovered"));
    for (int i = 0; i < 10; ++i)
        fewPorts.push_back(port(10000 + i, i < 5 ? "pinned" : "discovered"));
    // Another computer's roster: one team (a manager pane) per row.
    const auto roster = [](int teams) {
        json rows = json::array();
        for (int i = 0; i < teams; ++i) {
            char padded[8];
            std::snprintf(padded, sizeof padded, "%05d", i);
            rows.push_back({{"paneId", "%" + std::to_string(i)}, {"project", std::string("p") + padded},
                            {"crewId", std::string("t") + padded + "-r1"}, {"role", "manager"},
                            {"windowId", "@" + std::to_string(i)}});
        }
        return rows;
    };
    const json manyTeams = roster(10000);
    const json fewTeams = roster(10);
    RelayCrewPeer crews(relay);
    QString longMessage;
    for (int word = 0; longMessage.size() < 3000; ++word)
        longMessage += QStringLiteral("upstream%1 ").arg(word);

    if (!fixture.showMainWindow()) {
        std::fprintf(stderr, "the main window did not show\n");
        return 1;
    }

    std::unique_ptr<RelayTaskPeer> board;
    const auto boardWith = [&](const json &tasks) {
        board = std::make_unique<RelayTaskPeer>(relay);
        board->setTasks(tasks);
    };
    const std::vector<Surface> surfaces{
        {"inbox",
         [](bool) {},
         [](bool large) { openThread(large ? QStringLiteral("inbox-thread-paster") : QStringLiteral("inbox-thread-short")); },
         // A row is laid out as it is made: shown means drawn.
         [](bool large) {
             QQuickItem *row = shown(large ? QStringLiteral("inbox-row-1") : QStringLiteral("inbox-row-10"));
             return row && row->height() > 0;
         },
         [](bool large) {
             scrollToEnd(QStringLiteral("inboxMessageList"), large ? QStringLiteral("inbox-row-1") : QStringLiteral("inbox-row-10"));
         }},
        {"decision",
         [](bool) {},
         [](bool large) { openThread(large ? QStringLiteral("inbox-thread-decider") : QStringLiteral("inbox-thread-chooser")); },
         [](bool large) {
             QQuickItem *message = shown(QStringLiteral("inbox-row-1"));
             QQuickItem *options = message ? visibleNamed(message, QStringLiteral("card-options")) : nullptr;
             return options && shown(QStringLiteral("decision-option-k0")) != nullptr
                 && options->property("count").toInt() == (large ? 10000 : 10);
         },
         [](bool large) {
             scrollToEnd(QStringLiteral("card-options"),
                         large ? QStringLiteral("decision-option-k9999") : QStringLiteral("decision-option-k9"));
         }},
        {"board",
         [&](bool large) { boardWith(large ? manyTasks : fewTasks); },
         [](bool) { g_app->showSurface(QStringLiteral("account-board")); },
         // The small and the large board share their first tasks: open is
         // when the column holds this size's cards.
         [](bool large) {
             QQuickItem *column = shown(QStringLiteral("kanbanColumn-0"));
             return shown(QStringLiteral("taskCard-t0")) != nullptr && column
                 && rowsOf(QStringLiteral("columnCards"), column) == (large ? 5000 : 5);
         },
         [](bool large) {
             if (!large)
                 return;
             if (QQuickItem *column = shown(QStringLiteral("kanbanColumn-0")))
                 if (QQuickItem *cards = visibleNamed(column, QStringLiteral("columnCards")))
                     QMetaObject::invokeMethod(cards, "positionViewAtEnd");
             waitFor([] { return shown(QStringLiteral("taskCard-t9998")) != nullptr; }, 20000);
             TestWait::run(200);
         }},
        {"local_servers",
         [&](bool large) { macs.setPorts(4, {{"ports", large ? manyPorts : fewPorts}}); },
         [](bool) { g_app->showSurface(QStringLiteral("local-servers")); },
         [](bool large) {
             return shown(QStringLiteral("local-servers-row-4-10000")) != nullptr
                 && rowsOf(QStringLiteral("local-servers-selected-4")) == (large ? 5000 : 10);
         },
         [](bool large) {
             scrollToEnd(QStringLiteral("local-servers-selected-4"),
                         large ? QStringLiteral("local-servers-row-4-14999") : QStringLiteral("local-servers-row-4-10009"));
         }},
        {"agent_team",
         [&](bool large) { crews.setBoard(7, large ? manyTeams : fewTeams); },
         [](bool) {
             g_app->showSurface(QStringLiteral("crew-control"));
             g_app->context().activeMachine.selectRemote(7, QStringLiteral("Studio"));
         },
         [](bool large) {
             return shown(QStringLiteral("crew-card-t00000-r1")) != nullptr
                 && rowsOf(QStringLiteral("crewRosterPanel")) == (large ? 10000 : 10);
         },
         [](bool large) {
             scrollToEnd(QStringLiteral("crewRosterPanel"),
                         large ? QStringLiteral("crew-card-t09999-r1") : QStringLiteral("crew-card-t00009-r1"));
         }},
        {"failure",
         [&](bool large) {
             relay.on("GET", "/api/tasks",
                      RelayPeerReply::json(500, {{"message", large ? longMessage.toStdString() : std::string("overloaded")}}));
         },
         [](bool) { g_app->showSurface(QStringLiteral("account-board")); },
         [](bool) {
             QQuickItem *failed = shown(QStringLiteral("boardLoadFailed"));
             return failed && visibleNamed(failed, QStringLiteral("emptyStateMessage")) != nullptr;
         },
         [](bool) {}},
    };

    int status = 0;
    // The failure first: the board shows it only while it holds no task.
    // VORLIX_BENCH_SURFACES ("board,inbox") measures those alone.
    const QStringList only = qEnvironmentVariable("VORLIX_BENCH_SURFACES").split(u',', Qt::SkipEmptyParts);
    for (const char *name : {"failure", "inbox", "decision", "board", "local_servers", "agent_team"}) {
        if (!only.isEmpty() && !only.contains(QLatin1String(name)))
            continue;
        const auto surface = std::find_if(surfaces.cbegin(), surfaces.cend(),
                                          [&](const Surface &s) { return std::string(s.name) == name; });
        const Figures figures = measure(*surface);
        if (figures.ratio > kGoalRatio || figures.stallMs > kGoalStallMs || figures.growthMiB > kGoalGrowthMiB) {
            std::fprintf(stderr, "goal missed: %s\n", name);
            status = 1;
        }
    }
    g_app = nullptr;
    return status;
}
