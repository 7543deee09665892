// The two rosters from their sources: this computer's from the registry, the
// daemon's panes and the crew folder's files; another computer's from the
// relay's rows. Pure conversions, and the two file readers on real files.
#include "support/TestMain.h"

#include <Teams/CrewLocalRoster.h>
#include <Teams/CrewRegistryList.h>
#include <Teams/CrewRemoteRoster.h>

#include <QDir>
#include <QFile>

namespace {

// The window name derives from the window id (win @3), so a result of Solo or Terminal can be told
// apart from a pane's own window name.
PaneEntry pane(const QString &id, const QString &window, const QString &zav = QStringLiteral("bash"))
{
    PaneEntry p;
    p.paneId = id;
    p.windowId = window;
    p.windowName = QStringLiteral("win ") + window;
    p.zav = zav;
    return p;
}

RemoteSessionRow row(const QString &id, std::optional<QString> crewId = {}, std::optional<QString> role = {})
{
    RemoteSessionRow r;
    r.paneId = id;
    r.project = QStringLiteral("proj");
    r.crewId = std::move(crewId);
    r.role = std::move(role);
    return r;
}

// The reader's optional is dereferenced at once, before any test runs, so this text has to stay
// acceptable to it. The two teams differ in shape: shop-1 lists its manager among the members and
// leaves out the optional team fields, while blog-2 sets several and does not list its manager.
const CrewRegistryList kRegistry = *CrewRegistryList::fromJson(R"({"crews":[
  {"crewId":"shop-1","project":"shop","managerPaneId":"%1","members":[
     {"paneId":"%1","role":"manager"},{"paneId":"%2"},{"paneId":"%3","model":"opus"}]},
  {"crewId":"blog-2","project":"blog","managerPaneId":"%7","workerModel":"haiku","lifecycle":"ephemeral",
   "managerModel":"sonnet","members":[{"paneId":"%8"}]}]})");

// QVERIFY returns from the function it stands in, so this one has to return void. The file is
// closed when the QFile goes out of scope, and the readers see the whole text from then on.
void write(const QString &path, const QByteArray &text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

class CrewRosterTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void registryIsReadStrictly_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("reads");
        QTest::newRow("empty list") << QByteArray(R"({"crews":[]})") << true;
        QTest::newRow("unknown keys kept out") << QByteArray(R"({"crews":[],"v":2})") << true;
        // A null counts as the key being absent, but a required key that is missing or of another
        // type makes the whole text unreadable, even when the gap is in a single member.
        QTest::newRow("null optional") << QByteArray(R"({"crews":[{"crewId":"a","project":"p","managerPaneId":"%1","displayName":null,"members":[]}]})") << true;
        QTest::newRow("no crews") << QByteArray("{}") << false;
        QTest::newRow("wrong type") << QByteArray(R"({"crews":[{"crewId":1,"project":"p","managerPaneId":"%1","members":[]}]})") << false;
        QTest::newRow("member without pane") << QByteArray(R"({"crews":[{"crewId":"a","project":"p","managerPaneId":"%1","members":[{}]}]})") << false;
        // No output is not the same as a list of no teams: the first row reads, this one does not.
        QTest::newRow("empty output") << QByteArray() << false;
    }
    void registryIsReadStrictly()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, reads);
        QCOMPARE(CrewRegistryList::fromJson(text).has_value(), reads);
    }

    // Without the daemon's panes every team stays, its members unknown; with
    // them, a team stays only while its manager pane names it.
    void liveTeamFilter()
    {
        // std::nullopt means that the daemon's panes could not be had, so no team can be ruled
        // out. The empty hash further down means that there are no live panes, and then both teams
        // go.
        const QList<CrewInfo> unknown = CrewLocalRoster::teamInfos(kRegistry, std::nullopt, {}, {});
        QCOMPARE(unknown.size(), 2);
        QCOMPARE(unknown.at(0).members.at(1).state, QStringLiteral("unknown"));
        QCOMPARE(unknown.at(0).members.at(1).statusReason,
                 QStringLiteral("Live daemon status unavailable; work state cannot be confirmed."));
        QCOMPARE(unknown.at(1).managerModel, QStringLiteral("sonnet"));
        QCOMPARE(unknown.at(1).lifecycle, QStringLiteral("ephemeral"));
        // Member %8 names no model of its own and takes the team's workerModel.
        QCOMPARE(unknown.at(1).members.at(0).model, QStringLiteral("haiku"));
        // shop-1 states neither a manager model nor a lifecycle, so it shows a dash and counts as
        // persistent.
        QCOMPARE(unknown.at(0).managerModel, QStringLiteral("\u2014"));
        QCOMPARE(unknown.at(0).lifecycle, QStringLiteral("persistent"));

        QVERIFY(CrewLocalRoster::teamInfos(kRegistry, QHash<QString, PaneEntry>(), {}, {}).isEmpty());

        QHash<QString, PaneEntry> live;
        PaneEntry manager = pane(QStringLiteral("%1"), QStringLiteral("@1"));
        manager.crewId = QStringLiteral("shop-1");
        live.insert(manager.paneId, manager);
        PaneEntry other = pane(QStringLiteral("%7"), QStringLiteral("@2"));
        // The manager pane %7 is live but names another team, so blog-2 is dropped although its
        // pane id is found.
        other.crewId = QStringLiteral("elsewhere");
        live.insert(other.paneId, other);
        PaneEntry worker = pane(QStringLiteral("%2"), QStringLiteral("@1"));
        worker.load = QStringLiteral("heavy");
        // This alert outranks the load: the member reads blocked, with the alert's summary as the
        // reason.
        worker.crewAlert = QStringLiteral("workspace-missing");
        worker.crewAlertSummary = QStringLiteral("worktree gone");
        live.insert(worker.paneId, worker);
        const QList<CrewInfo> kept = CrewLocalRoster::teamInfos(kRegistry, live, {}, {});
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.at(0).crewId, QStringLiteral("shop-1"));
        QCOMPARE(kept.at(0).members.at(1).state, QStringLiteral("blocked"));
        QCOMPARE(kept.at(0).members.at(1).statusReason, QStringLiteral("worktree gone"));
    }

    void workStates_data()
    {
        QTest::addColumn<QString>("load");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("reason");
        QTest::newRow("idle") << "idle" << "" << "idle" << "";
        QTest::newRow("light") << "light" << "" << "working" << "";
        QTest::newRow("stale with a summary") << "stale" << "agent stalled" << "unknown" << "agent stalled";
        QTest::newRow("stale") << "stale" << ""
                               << "unknown" << "The pane's last status report is stale; work state cannot be confirmed.";
        // Load words are matched exactly; one that is not recognised reads unknown rather than
        // working.
        QTest::newRow("Idle in capitals") << "Idle" << "" << "unknown" << "The daemon could not determine this pane's work state.";
    }
    void workStates()
    {
        QFETCH(QString, load);
        QFETCH(QString, summary);
        QFETCH(QString, state);
        QFETCH(QString, reason);
        PaneEntry p = pane(QStringLiteral("%1"), QStringLiteral("@1"));
        p.load = load;
        if (!summary.isEmpty())
            p.crewAlertSummary = summary;
        const CrewLocalRoster::WorkState work = CrewLocalRoster::workState(p);
        QCOMPARE(work.state, state);
        QCOMPARE(work.reason.value_or(QString()), reason);
    }

    void localGroupsAndWindows()
    {
        PaneEntry codex = pane(QStringLiteral("%10"), QStringLiteral("@3"), QStringLiteral("/opt/bin/codex --yolo"));
        PaneEntry solo = pane(QStringLiteral("%9"), QStringLiteral("@3"));
        solo.soloWindow = true;
        solo.groupCreatedAt = 1.7e12;
        // This pane sits in @5 but its home is @6, and the home decides: it is listed as
        // terminal:@6. Its window name belongs to @5, so the entry reads Terminal instead.
        PaneEntry visiting = pane(QStringLiteral("%4"), QStringLiteral("@5"));
        visiting.takeoverHomeWindowId = QStringLiteral("@6");
        PaneEntry team = pane(QStringLiteral("%2"), QStringLiteral("@1"));
        team.crewId = QStringLiteral("shop-1");
        PaneEntry shell = pane(QStringLiteral("%5"), QStringLiteral("@7"));
        shell.windowName = QStringLiteral("Alpha 10");
        PaneEntry shell2 = pane(QStringLiteral("%6"), QStringLiteral("@8"));
        shell2.windowName = QStringLiteral("alpha 9");
        // Six panes give four entries: codex and solo share @3, and the pane of shop-1 is left out
        // because it belongs to a team.
        const QList<CrewInfo> groups = CrewLocalRoster::groupInfos({codex, solo, visiting, team, shell, shell2});
        QCOMPARE(groups.size(), 4);
        // Ordered by name as a file manager orders them.
        QStringList names;
        for (const CrewInfo &g : groups)
            names << g.shownName();
        // Case is ignored and numbers compare as numbers, so alpha 9 precedes Alpha 10. The mixed
        // window is called Solo because one of its panes has soloWindow set.
        QCOMPARE(names, (QStringList{"alpha 9", "Alpha 10", "Solo", "Terminal"}));
        const CrewInfo &mixed = groups.at(2);
        QCOMPARE(mixed.crewId, QStringLiteral("group:@3"));
        QVERIFY(mixed.isAgentGroup && !mixed.isLooseWindow);
        QCOMPARE(mixed.members.at(0).paneId, QStringLiteral("%10"));  // plain text order
        QCOMPARE(mixed.members.at(0).role, QStringLiteral("/opt/bin/codex --yolo"));
        QCOMPARE(mixed.members.at(0).model, std::nullopt);
        QCOMPARE(mixed.members.at(1).model, QStringLiteral("Shell"));
        QCOMPARE(mixed.createdAt, 1.7e12);
        const CrewInfo &away = groups.at(3);
        QCOMPARE(away.crewId, QStringLiteral("terminal:@6"));
        QVERIFY(away.isLooseWindow);
        QCOMPARE(away.createdAt, std::nullopt);
    }

    void remoteTeams()
    {
        RemoteSessionRow worker = row(QStringLiteral("%2"), QStringLiteral("b-team"));
        worker.crewDisplayName = QStringLiteral("Builders");
        worker.lastActivityAt = 50;
        RemoteSessionRow manager = row(QStringLiteral("%1"), QStringLiteral("b-team"), QStringLiteral("manager"));
        manager.lastActivityAt = 70;
        RemoteSessionRow lone = row(QStringLiteral("%3"), QStringLiteral("a-team"), QStringLiteral("reviewer"));
        lone.project = QStringLiteral("first");
        // The team id is set but empty, which counts the same as no team.
        RemoteSessionRow loose = row(QStringLiteral("%4"), QString());
        const QList<CrewInfo> teams = CrewRemoteRoster::crewInfos({worker, manager, lone, loose});
        QCOMPARE(teams.size(), 2);
        QCOMPARE(teams.at(0).crewId, QStringLiteral("a-team"));
        // No row of a-team has the manager role, so the manager's pane id stays empty and its
        // model is a dash.
        QCOMPARE(teams.at(0).managerPaneId, QString());
        QCOMPARE(teams.at(0).managerModel, QStringLiteral("\u2014"));
        QCOMPARE(teams.at(0).project, QStringLiteral("first"));
        QCOMPARE(teams.at(0).members.at(0).role, QStringLiteral("reviewer"));
        QCOMPARE(teams.at(1).displayName, QStringLiteral("Builders"));
        QCOMPARE(teams.at(1).managerPaneId, QStringLiteral("%1"));
        // The manager's row gives the team its pane id and is not repeated as a member, unlike the
        // local registry, where shop-1 lists it.
        QCOMPARE(teams.at(1).members.size(), 1);
        QCOMPARE(teams.at(1).members.at(0).role, QStringLiteral("worker"));
        QCOMPARE(teams.at(1).lastActivityAt, 70.0);
    }

    void remoteGroups()
    {
        RemoteSessionRow codex = row(QStringLiteral("%9"));
        codex.windowId = QStringLiteral("@1");
        codex.agentKind = QStringLiteral("codex");
        RemoteSessionRow shell = row(QStringLiteral("%10"));
        shell.windowId = QStringLiteral("@1");
        shell.soloWindow = true;
        RemoteSessionRow parked = row(QStringLiteral("%11"));
        parked.windowId = QStringLiteral("@1");
        parked.takeoverHomeWindowId = QStringLiteral("@4");
        RemoteSessionRow nowhere = row(QStringLiteral("%12"));
        // nowhere has no window id to be grouped by and is left out; parked goes by its home @4,
        // not by the @1 it is in. Two entries remain.
        const QList<CrewInfo> groups = CrewRemoteRoster::groupInfos({codex, shell, parked, nowhere});
        QCOMPARE(groups.size(), 2);
        const CrewInfo &group = groups.at(0);
        QCOMPARE(group.crewId, QStringLiteral("group:@1"));
        QCOMPARE(group.displayName, QStringLiteral("Solo"));
        QCOMPARE(group.members.at(0).paneId, QStringLiteral("%10"));
        QCOMPARE(group.members.at(1).model, QStringLiteral("Codex"));
        QCOMPARE(groups.at(1).crewId, QStringLiteral("terminal:@4"));
        QCOMPARE(groups.at(1).displayName, QStringLiteral("Terminal"));
    }

    // Status files and router tags from the crew folder: a broken file is
    // skipped, a tag is one of the vocabulary's exact values.
    void crewFolderFiles()
    {
        const QString folder = qEnvironmentVariable("VORLIX_HOME") + QStringLiteral("/crew");
        QVERIFY(QDir().mkpath(folder));
        write(folder + QStringLiteral("/status-1.json"), R"({"paneId":"%1","role":"lead","task":"write docs"})");
        // contextPct is a text here, and one field of the wrong type drops the whole file.
        write(folder + QStringLiteral("/status-2.json"), R"({"paneId":"%2","contextPct":"high"})");
        // Readable, but its name does not begin like a status file's, so %3 must not appear.
        write(folder + QStringLiteral("/other.json"), R"({"paneId":"%3"})");
        const QMap<QString, CrewPaneStatus> statuses = CrewLocalRoster::loadStatusFiles(folder);
        QCOMPARE(statuses.keys(), QStringList{QStringLiteral("%1")});
        QCOMPARE(statuses.value(QStringLiteral("%1")).role, QStringLiteral("lead"));

        // A tag is found in two steps, from pane to task id to matchedTag. %1 leads through t1 to
        // design; %2 ends at Design, refused for its capital, and %3 has no task, so one tag is
        // left.
        write(folder + QStringLiteral("/router-shop-1.json"),
              R"({"assignments":{"%1":{"taskId":"t1"},"%2":{"taskId":"t2"},"%3":{}},
                  "taskMeta":{"t1":{"matchedTag":"design"},"t2":{"matchedTag":"Design"}}})");
        const QMap<QString, TagKey> tags = CrewLocalRoster::loadTagByPane(QStringLiteral("shop-1"), folder);
        QCOMPARE(tags.size(), 1);
        QCOMPARE(tags.value(QStringLiteral("%1")), TagKey::Design);
        // The team id becomes part of a file name, and one that carries a path yields no tags.
        QVERIFY(CrewLocalRoster::loadTagByPane(QStringLiteral("../shop-1"), folder).isEmpty());
        // assignments is a list where an object is expected: the result is an empty map, not an
        // error.
        write(folder + QStringLiteral("/router-bad.json"), R"({"assignments":[]})");
        QVERIFY(CrewLocalRoster::loadTagByPane(QStringLiteral("bad"), folder).isEmpty());

        // A member whose pane the daemon does not list takes the status file's task.
        const QList<CrewInfo> teams = CrewLocalRoster::teamInfos(kRegistry, std::nullopt, statuses,
                                                                 {{QStringLiteral("shop-1"), tags}});
        // The registry calls %1 manager; the role in the status file goes before it.
        QCOMPARE(teams.at(0).members.at(0).role, QStringLiteral("lead"));
        QCOMPARE(teams.at(0).members.at(0).task, QStringLiteral("write docs"));
        QCOMPARE(teams.at(0).members.at(0).tag, TagKey::Design);
    }
};

VORLIX_TEST_MAIN_CORE(CrewRosterTest)
#include "CrewRosterTest.moc"
