// The Agent Team page's decisions: what is listed and in which order, what
// starts expanded, the counts, the density at each width, the state pill,
// the context bar (outside numbers range-checked), the removal texts, the
// route editor (one open at a time; Route offered for a task id) and the two
// create forms (their counts kept in range, Create offered for a project,
// each agent kind starting from its own model, opened and closed).
#include "support/TestMain.h"

#include <Teams/CrewCardListModel.h>
#include <Teams/CrewGroupDraft.h>
#include <Teams/CrewMemberListModel.h>
#include <Teams/CrewPageRules.h>
#include <Teams/CrewRouteEditor.h>
#include <Teams/CrewTeamDraft.h>

#include <QPointer>
#include <QSignalSpy>

#include <cmath>
#include <limits>

namespace {

// Only the pane id, role and state are set here. The state is optional because the rules tell a
// pane without a state from one whose state is an empty text.
CrewMember member(const QString &id, std::optional<QString> state, const QString &role = QStringLiteral("worker"))
{
    CrewMember m;
    m.paneId = id;
    m.role = role;
    m.state = std::move(state);
    return m;
}

// The id serves as the project too, so a test about a shared project has to set project itself.
// With both flags false the entry is an agent team.
CrewInfo entry(const QString &id, bool group = false, bool loose = false)
{
    CrewInfo e;
    e.crewId = id;
    e.project = id;
    e.isAgentGroup = group;
    e.isLooseWindow = loose;
    return e;
}

} // namespace

// A slot ending in _data fills the table for the slot of the same name, which then runs once for
// each row and reads it with QFETCH. Column names and types have to match on both sides.
class CrewPageRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void listingAndOrder()
    {
        CrewInfo recentGroup = entry(QStringLiteral("g"), true);
        recentGroup.lastActivityAt = 900;
        CrewInfo team2 = entry(QStringLiteral("x2"));
        CrewInfo team10 = entry(QStringLiteral("x10"));
        CrewInfo older = entry(QStringLiteral("older"));
        older.createdAt = 10;
        CrewInfo deploy = entry(QStringLiteral("Deploy-bot"));
        deploy.createdAt = 20;
        deploy.members = {member(QStringLiteral("%4"), QStringLiteral("idle"))};
        deploy.members[0].task = QStringLiteral("ship the release");
        const QList<CrewInfo> crews{recentGroup, team10, team2, older, deploy, entry(QStringLiteral("t"), false, true)};

        QStringList order;
        for (const CrewInfo &c : CrewPageRules::listed(crews, QString()))
            order << c.crewId;
        // Teams with a creation time come first, newest first (20 before 10), then those without
        // one by name with numbers compared as numbers, so x2 precedes x10 although it was handed
        // in after it. The group follows the teams despite its activity time, and the loose window
        // t is left out.
        QCOMPARE(order, (QStringList{"Deploy-bot", "older", "x2", "x10", "g"}));

        // The query is trimmed and matched without regard to case, and more than the name is
        // searched: deploy hits the id, RELEASE the member's task and %4 the member's pane id. A
        // query of spaces alone filters nothing, which leaves all five.
        QCOMPARE(CrewPageRules::listed(crews, QStringLiteral("  deploy ")).size(), 1);
        QCOMPARE(CrewPageRules::listed(crews, QStringLiteral("RELEASE")).at(0).crewId, QStringLiteral("Deploy-bot"));
        QCOMPARE(CrewPageRules::listed(crews, QStringLiteral("%4")).size(), 1);
        QCOMPARE(CrewPageRules::listed(crews, QStringLiteral("   ")).size(), 5);
    }

    // The cards' members' rows are made for the cards a view asks for, not
    // for every entry of the roster, and follow their entry while it stays.
    void aCardsMembersAreMadeWhenAskedFor()
    {
        QList<CrewInfo> roster;
        for (int i = 0; i < 1000; ++i) {
            CrewInfo team = entry(QStringLiteral("t%1").arg(i));
            // arg() fills in only the numbered marker, so %m is kept as text: entry 7 gets the
            // manager pane %m7 and the worker pane %w7.
            team.managerPaneId = QStringLiteral("%m%1").arg(i);
            team.members = {member(team.managerPaneId, QStringLiteral("idle"), QStringLiteral("manager")),
                            member(QStringLiteral("%w%1").arg(i), QStringLiteral("working"))};
            roster << team;
        }
        CrewCardListModel cards;
        cards.setEntries(roster, {});
        QCOMPARE(cards.rowCount(), 1000);
        QCOMPARE(cards.findChildren<CrewMemberListModel *>().size(), 0);

        const auto membersAt = [&](int row) {
            return cards.data(cards.index(row), CrewCardListModel::MembersRole).value<CrewMemberListModel *>();
        };
        QPointer<CrewMemberListModel> asked = membersAt(7);
        QVERIFY(asked);
        QCOMPARE(asked->rowCount(), 1);  // the worker; the manager is the card's own
        QCOMPARE(membersAt(7), asked.data());
        QCOMPARE(cards.findChildren<CrewMemberListModel *>().size(), 1);

        roster[7].members << member(QStringLiteral("%x7"), QStringLiteral("idle"));
        cards.setEntries(roster, {});
        // The model handed out earlier is updated in place, from one worker to two, so a view that
        // holds it needs no new pointer.
        QCOMPARE(asked->rowCount(), 2);
        QCOMPARE(cards.findChildren<CrewMemberListModel *>().size(), 1);

        roster.removeAt(7);
        cards.setEntries(roster, {});
        // An object given to deleteLater() goes only when its deferred-delete event is delivered.
        // No event loop runs between these lines, so the events are sent by hand before the
        // pointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!asked);
    }

    // The first set closes an entry, the second opens one, and the last argument is the number of
    // entries. Without a mark a sole entry is expanded and one of two is not; a mark overrides
    // that default in either direction.
    void expansion()
    {
        QVERIFY(CrewPageRules::isExpanded(QStringLiteral("a"), {}, {}, 1));
        QVERIFY(!CrewPageRules::isExpanded(QStringLiteral("a"), {}, {}, 2));
        QVERIFY(!CrewPageRules::isExpanded(QStringLiteral("a"), {QStringLiteral("a")}, {}, 1));
        QVERIFY(CrewPageRules::isExpanded(QStringLiteral("a"), {}, {QStringLiteral("a")}, 3));
    }

    void counts()
    {
        CrewInfo team = entry(QStringLiteral("t"));
        // Working with a capital does not count as working, as removalTexts shows for the same
        // states. The two at work are therefore %1 and the codex pane, whose busy does count.
        team.members = {member(QStringLiteral("%1"), QStringLiteral("working")), member(QStringLiteral("%2"), QStringLiteral("Working"))};
        CrewInfo loose = entry(QStringLiteral("w"), false, true);
        loose.members = {member(QStringLiteral("%3"), QStringLiteral("busy"), QStringLiteral("codex")),
                         member(QStringLiteral("%4"), std::nullopt, QStringLiteral("shell")),
                         member(QStringLiteral("%5"), QStringLiteral("working"), QStringLiteral("shell"))};
        const CrewPageRules::Summary s = CrewPageRules::summary({team, loose});
        QCOMPARE(s.entries, 1);
        QCOMPARE(s.agents, 4);  // two workers, the manager, the loose codex
        // Working agents only: a busy shell is not an agent at work, so the
        // line never reads more working than agents.
        QCOMPARE(s.working, 2);
    }

    void densities_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("controls");
        QTest::addColumn<int>("header");
        QTest::addColumn<int>("row");
        using C = CrewPageRules::ControlsLayout;
        using D = CrewPageRules::Density;
        QTest::newRow("unmeasured") << std::numeric_limits<double>::infinity() << int(C::Full) << int(D::Wide) << int(D::Wide);
        QTest::newRow("760") << 760.0 << int(C::Full) << int(D::Wide) << int(D::Wide);
        // The edge at 760 belongs to the wide side, and 759.5 shows that the width is not rounded
        // up to it. The controls stay full here: they narrow at an edge of their own, somewhere
        // between 639 and 670.
        QTest::newRow("759.5") << 759.5 << int(C::Full) << int(D::Medium) << int(D::Medium);
        QTest::newRow("670") << 670.0 << int(C::Full) << int(D::Medium) << int(D::Medium);
        QTest::newRow("639") << 639.0 << int(C::Compact) << int(D::Narrow) << int(D::Narrow);
        QTest::newRow("560") << 560.0 << int(C::Compact) << int(D::Narrow) << int(D::Narrow);
        QTest::newRow("519.9") << 519.9 << int(C::Bare) << int(D::Minimal) << int(D::Minimal);
        QTest::newRow("419") << 419.0 << int(C::Stacked) << int(D::Minimal) << int(D::Minimal);
        // Every ordering comparison with NaN is false, so no minimum width can count as met and
        // the tightest layout comes out.
        QTest::newRow("not a number") << std::nan("") << int(C::Stacked) << int(D::Minimal) << int(D::Minimal);
    }
    void densities()
    {
        QFETCH(double, width);
        QFETCH(int, controls);
        QFETCH(int, header);
        QFETCH(int, row);
        QCOMPARE(int(CrewPageRules::controlsLayout(width)), controls);
        QCOMPARE(int(CrewPageRules::headerDensity(width)), header);
        QCOMPARE(int(CrewPageRules::memberRowDensity(width)), row);
    }

    void statePills_data()
    {
        QTest::addColumn<QString>("state");  // "<none>" for no state
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("label");
        QTest::addColumn<Tone::Value>("tone");
        QTest::addColumn<QString>("tooltip");
        // No state at all is shown as Unknown with a standing explanation; an empty state, in the
        // last row, keeps its empty label and tooltip instead.
        QTest::newRow("none") << "<none>" << "" << true << "Unknown" << Tone::Info << "The daemon has no reliable live status for this pane.";
        QTest::newRow("working") << "working" << "" << true << "Working" << Tone::Ok << "Working";
        QTest::newRow("Idle capitalised") << "Idle" << "" << true << "Idle" << Tone::Info << "Idle";
        QTest::newRow("unknown with a reason") << "unknown" << "stale" << true << "Unknown" << Tone::Info << "stale";
        // For a hidden pill only shown is compared, since statePills returns before the other
        // checks; the label, tone and tooltip in this row and the next merely fill the columns.
        QTest::newRow("blocked") << "blocked" << "" << false << "" << Tone::Muted << "";
        QTest::newRow("needs-you") << "needs-you" << "" << false << "" << Tone::Muted << "";
        // The hidden states are matched exactly. With a capital the text is just another state, so
        // the pill is shown with the Info tone.
        QTest::newRow("Blocked capitalised") << "Blocked" << "" << true << "Blocked" << Tone::Info << "Blocked";
        QTest::newRow("failed") << "failed" << "" << true << "Failed" << Tone::Error << "Failed";
        QTest::newRow("empty") << "" << "" << true << "" << Tone::Info << "";
    }
    void statePills()
    {
        QFETCH(QString, state);
        QFETCH(QString, reason);
        QFETCH(bool, shown);
        QFETCH(QString, label);
        QFETCH(Tone::Value, tone);
        QFETCH(QString, tooltip);
        const CrewPageRules::Pill pill = CrewPageRules::statePill(
            state == QLatin1String("<none>") ? std::nullopt : std::optional<QString>(state),
            reason.isEmpty() ? std::nullopt : std::optional<QString>(reason));
        QCOMPARE(pill.shown, shown);
        if (!shown)
            return;
        QCOMPARE(pill.label, label);
        QCOMPARE(pill.tone, tone);
        QCOMPARE(pill.tooltip, tooltip);
    }

    // The fraction comes from outside: whatever it holds, no integer
    // conversion is ever attempted on a value that has none.
    void contextBars_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::addColumn<Tone::Value>("tone");
        QTest::addColumn<QString>("figure");
        QTest::addColumn<double>("fill");
        // The bar is 28 wide at a fraction of 1. An available bar keeps a fill of 2 even at 0,
        // where 0 * 28 would leave nothing to see.
        QTest::newRow("0") << 0.0 << Tone::Ok << "0%" << 2.0;
        // The percentage is cut, not rounded: 49.99 reads 49%. Rounding would print 50% beside a
        // tone that is still Ok, as Warn begins at 0.5.
        QTest::newRow("0.4999") << 0.4999 << Tone::Ok << "49%" << 0.4999 * 28;
        QTest::newRow("0.5") << 0.5 << Tone::Warn << "50%" << 14.0;
        QTest::newRow("0.849") << 0.849 << Tone::Warn << "84%" << 0.849 * 28;
        QTest::newRow("0.85") << 0.85 << Tone::Error << "85%" << 0.85 * 28;
        // Above 1 neither the figure nor the fill is capped: 1.2 * 28 gives 33.6, wider than the
        // full 28, so whatever draws the bar has to allow for that.
        QTest::newRow("1.2") << 1.2 << Tone::Error << "120%" << 1.2 * 28;
        QTest::newRow("not a number") << std::nan("") << Tone::Muted << "n/a" << 0.0;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << Tone::Muted << "n/a" << 0.0;
        // Finite, yet far beyond what a 64-bit integer holds. Converting such a double to an
        // integer is undefined behaviour in C++, so a check for infinity and NaN alone would not
        // be enough.
        QTest::newRow("beyond 64 bits") << 1.0e300 << Tone::Muted << "n/a" << 0.0;
        // The lower limit of 64 bits is about -9.2e18, so this value lies outside before it is
        // even turned into a percentage.
        QTest::newRow("negative huge") << -1.0e19 << Tone::Muted << "n/a" << 0.0;
    }
    void contextBars()
    {
        QFETCH(double, fraction);
        QFETCH(Tone::Value, tone);
        QFETCH(QString, figure);
        QFETCH(double, fill);
        const CrewPageRules::ContextBar bar = CrewPageRules::contextBar(fraction);
        QCOMPARE(bar.available, tone != Tone::Muted);
        QCOMPARE(bar.tone, tone);
        QCOMPARE(bar.figure, figure);
        // qFuzzyCompare works relative to the smaller operand and so is of no use against 0, the
        // expected fill of the n/a rows; adding 1 to both sides avoids that.
        QVERIFY(qFuzzyCompare(bar.fillWidth + 1, fill + 1));
        QCOMPARE(CrewPageRules::contextBar(std::nullopt).figure, QStringLiteral("n/a"));
    }

    void removalTexts()
    {
        QCOMPARE(CrewPageRules::removeConfirmTitle(std::nullopt), QStringLiteral("Remove agent team \u201C\u201D?"));
        CrewInfo team = entry(QStringLiteral("api"));
        team.displayName = QString();
        QCOMPARE(CrewPageRules::removeConfirmTitle(team), QStringLiteral("Remove agent team \u201Capi\u201D?"));
        QCOMPARE(CrewPageRules::removeConfirmMessage(team), QStringLiteral("Kills its 1 pane + tmux window. Can't be undone."));
        // Busy counts as working and Working with a capital does not, hence one member at work.
        // The panes are two members plus the manager, which is not in the list: 3.
        team.members = {member(QStringLiteral("%1"), QStringLiteral("busy")), member(QStringLiteral("%2"), QStringLiteral("Working"))};
        QCOMPARE(CrewPageRules::removeConfirmMessage(team),
                 QStringLiteral("\u26A0\uFE0F 1 member is WORKING right now. Kills its 3 panes + tmux window. Can't be undone."));
        // In lower case the second member counts too; with the busy %1 and the new %3 that makes
        // three at work, and three members plus the manager make 4 panes.
        team.members[1].state = QStringLiteral("working");
        team.members.append(member(QStringLiteral("%3"), QStringLiteral("working")));
        QCOMPARE(CrewPageRules::removeConfirmMessage(team),
                 QStringLiteral("\u26A0\uFE0F 3 members are WORKING right now. Kills its 4 panes + tmux window. Can't be undone."));
    }

    // This computer's roster lists a team's manager among its members,
    // another computer's does not: either way the manager is one pane.
    void theManagerCountsOnce_data()
    {
        QTest::addColumn<bool>("managerListed");
        QTest::newRow("this computer") << true;
        QTest::newRow("another computer") << false;
    }
    void theManagerCountsOnce()
    {
        QFETCH(bool, managerListed);
        CrewInfo team = entry(QStringLiteral("api"));
        team.managerPaneId = QStringLiteral("%0");
        for (const char *pane : {"%1", "%2", "%3"})
            team.members.append(member(QString::fromLatin1(pane), QStringLiteral("idle")));
        if (managerListed)
            team.members.prepend(member(QStringLiteral("%0"), QStringLiteral("idle"), QStringLiteral("manager")));
        QCOMPARE(CrewPageRules::workers(team).size(), 3);
        // Listed, the four members already include the manager; not listed, the three members need
        // one added. Both ways must give 4.
        QCOMPARE(CrewPageRules::paneCount(team), 4);
        QCOMPARE(CrewPageRules::removeConfirmMessage(team), QStringLiteral("Kills its 4 panes + tmux window. Can't be undone."));
        QCOMPARE(CrewPageRules::summary({team}).agents, 4);
        team.members = managerListed ? QList<CrewMember>{member(QStringLiteral("%0"), std::nullopt, QStringLiteral("manager"))}
                                     : QList<CrewMember>{};
        QVERIFY(CrewPageRules::workers(team).isEmpty());
        QCOMPARE(CrewPageRules::removeConfirmMessage(team), QStringLiteral("Kills its 1 pane + tmux window. Can't be undone."));
    }

    // The daemon removes teams by project: a confirmation whose project
    // other teams share names every one and the panes that go.
    void aSharedProjectNamesEveryTeam()
    {
        CrewInfo first = entry(QStringLiteral("api-r1"));
        first.project = QStringLiteral("api");
        first.managerPaneId = QStringLiteral("%0");
        first.members = {member(QStringLiteral("%0"), QStringLiteral("idle"), QStringLiteral("manager")),
                         member(QStringLiteral("%1"), QStringLiteral("working")), member(QStringLiteral("%2"), QStringLiteral("idle")),
                         member(QStringLiteral("%3"), QStringLiteral("idle"))};
        CrewInfo second = entry(QStringLiteral("api-r2"));
        second.project = QStringLiteral("api");
        second.managerPaneId = QStringLiteral("%4");
        second.members = {member(QStringLiteral("%4"), QStringLiteral("idle"), QStringLiteral("manager")),
                          member(QStringLiteral("%5"), QStringLiteral("idle"))};
        CrewInfo other = entry(QStringLiteral("web-r1"));
        // The group carries the same project text but is not an agent team, so it must not turn up
        // among the teams to be removed.
        CrewInfo group = entry(QStringLiteral("group:@3"), true);
        group.project = QStringLiteral("api");

        const QList<CrewInfo> going = CrewPageRules::teamsRemovedWith(second, {first, other, group, second});
        QCOMPARE(going.size(), 2);
        // The team the removal was asked for comes first, even though it is last in the roster;
        // the other team of its project follows.
        QCOMPARE(going.at(0).crewId, QStringLiteral("api-r2"));
        QCOMPARE(going.at(1).crewId, QStringLiteral("api-r1"));
        QCOMPARE(CrewPageRules::removalTitle(going), QStringLiteral("Remove 2 agent teams of \u201Capi\u201D?"));
        // The figures add up over both teams: 2 + 4 panes, one window each, and one member at work
        // (%1). Each team has its own line with its id, because the shown name api is the same for
        // both.
        QCOMPARE(CrewPageRules::removalMessage(going),
                 QStringLiteral("\u26A0\uFE0F 1 member is WORKING right now. Teams are removed by project: every agent team of "
                                "\u201Capi\u201D goes.\n\u201Capi\u201D (api-r2): 2 panes\n\u201Capi\u201D (api-r1): 4 panes\n"
                                "Kills 6 panes + 2 tmux windows. Can't be undone."));

        // Alone in its project, a team's confirmation is the usual one.
        const QList<CrewInfo> alone = CrewPageRules::teamsRemovedWith(other, {first, other, second});
        QCOMPARE(alone.size(), 1);
        QCOMPARE(CrewPageRules::removalTitle(alone), QStringLiteral("Remove agent team \u201Cweb-r1\u201D?"));
        QCOMPARE(CrewPageRules::removalMessage(alone), QStringLiteral("Kills its 1 pane + tmux window. Can't be undone."));
    }

    void createdLine()
    {
        QCOMPARE(CrewPageRules::createdText(std::nullopt), std::nullopt);
        // Read as milliseconds, 1.7e9 lies only about twenty days after the epoch; a time that
        // small gives no line at all instead of a wrong date.
        QCOMPARE(CrewPageRules::createdText(1.7e9), std::nullopt);  // seconds, not milliseconds
        QCOMPARE(CrewPageRules::createdText(std::nan("")), std::nullopt);
        QVERIFY(CrewPageRules::createdText(1.7e12)->startsWith(QStringLiteral("Created ")));
    }

    void routeEditor_data()
    {
        QTest::addColumn<QString>("taskId");
        QTest::addColumn<bool>("canRoute");
        QTest::newRow("empty") << QString() << false;
        // Spaces and tabs alone count as no id, but a line break does not, so the last row can be
        // routed. teamForm treats a project differently: there a line break is blank too.
        QTest::newRow("spaces and tabs") << QStringLiteral(" \t ") << false;
        QTest::newRow("an id") << QStringLiteral("T-12") << true;
        QTest::newRow("an id among spaces") << QStringLiteral("  T-12 ") << true;
        // Refused by the manager, not here.
        QTest::newRow("a line break") << QStringLiteral("\n") << true;
    }
    void routeEditor()
    {
        QFETCH(QString, taskId);
        QFETCH(bool, canRoute);
        CrewRouteEditor editor;
        editor.openRoute(QStringLiteral("a"));
        editor.setRouteTaskId(taskId);
        editor.setRouteBrief(QStringLiteral("brief"));
        QCOMPARE(editor.canRoute(), canRoute);
        // Another team's editor replaces it, empty; Cancel closes it.
        editor.openRoute(QStringLiteral("b"));
        QCOMPARE(editor.routingCrewId(), QStringLiteral("b"));
        // Both fields start empty for the new team, or a task typed for a could be sent to b.
        QVERIFY(editor.routeTaskId().isEmpty() && editor.routeBrief().isEmpty());
        editor.cancelRoute();
        QVERIFY(editor.routingCrewId().isEmpty());
    }

    void formCounts_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("kept");
        QTest::newRow("a team of one") << "team" << 1 << 1;
        QTest::newRow("a team of none") << "team" << 0 << 1;
        QTest::newRow("a team of nine") << "team" << 9 << 9;
        QTest::newRow("a team of twelve") << "team" << 12 << 9;
        QTest::newRow("a group of two") << "group" << 2 << 2;
        // A group count is brought down to an even number: 3 gives 2 and 7 gives 6. The limits
        // apply as well, so 10 gives 8 while 0 and -3 give 2.
        QTest::newRow("a group of three") << "group" << 3 << 2;
        QTest::newRow("a group of seven") << "group" << 7 << 6;
        QTest::newRow("a group of ten") << "group" << 10 << 8;
        QTest::newRow("a group of none") << "group" << 0 << 2;
        QTest::newRow("a group below none") << "group" << -3 << 2;
    }

    // A team has one to nine workers; a group an even number of agents from two to eight.
    void formCounts()
    {
        QFETCH(QString, form);
        QFETCH(int, asked);
        QFETCH(int, kept);
        if (form == QLatin1String("team")) {
            CrewTeamDraft team;
            team.setWorkerCount(asked);
            QCOMPARE(team.workerCount(), kept);
        } else {
            CrewGroupDraft group;
            group.setCount(asked);
            QCOMPARE(group.count(), kept);
        }
    }

    void teamForm_data()
    {
        QTest::addColumn<QString>("project");
        QTest::addColumn<bool>("canCreate");
        QTest::newRow("no project") << QString() << false;
        QTest::newRow("spaces and a line break") << QStringLiteral(" \n\t") << false;
        QTest::newRow("a project") << QStringLiteral(" shop ") << true;
    }

    // Create is offered for a project; a new agent kind starts from its own
    // model; the form shows as the user opened or closed it.
    void teamForm()
    {
        QFETCH(QString, project);
        QFETCH(bool, canCreate);
        CrewTeamDraft team;
        team.setProject(project);
        QCOMPARE(team.canCreate(), canCreate);
        QCOMPARE(team.model(), QStringLiteral("sonnet"));
        team.setModel(QStringLiteral("opus"));
        // Changing the agent kind replaces the chosen opus with the model the new kind starts
        // from. Going back to claude gives sonnet again, not opus: the earlier choice is not kept.
        team.setAgentKind(QStringLiteral("cursor"));
        QCOMPARE(team.model(), QStringLiteral("auto"));
        team.setAgentKind(QStringLiteral("claude"));
        QCOMPARE(team.model(), QStringLiteral("sonnet"));
        QCOMPARE(team.agentKindLabels().size(), team.agentKindOptions().size());

        QSignalSpy shown(&team, &CrewTeamDraft::shownChanged);
        QVERIFY(!team.shown());
        team.open();
        QVERIFY(team.shown());
        team.close();
        QVERIFY(!team.shown());
        QCOMPARE(shown.size(), 2);
        team.create();  // without a manager: nothing to hand it to
    }

    void groupForm()
    {
        CrewGroupDraft group;
        QSignalSpy shown(&group, &CrewGroupDraft::shownChanged);
        group.open();
        // Opening a form that is already open changes nothing and emits no signal, hence one
        // signal after two calls.
        group.open();
        QVERIFY(group.shown());
        QCOMPARE(shown.size(), 1);
        group.close();
        QVERIFY(!group.shown());
        QVERIFY(!CrewGroupDraft::kindOptions().isEmpty());
        // The kind a new draft starts with has to be one of the choices offered, or the form would
        // hold a value that cannot be picked.
        QVERIFY(CrewGroupDraft::kindOptions().contains(group.kind()));
    }
};

VORLIX_TEST_MAIN_CORE(CrewPageRulesTest)
#include "CrewPageRulesTest.moc"
