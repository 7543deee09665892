// The daemon's agent teams and groups over its private tmux: the scripts it
// installs, a team made by the tool (panes marked with their team, the
// registry, the pane list), the task router's queue, renames that answer
// "ok": false when the team or pane is gone, disbanding, and agent groups.
#include "support/DaemonFixture.h"
#include "support/DaemonRequests.h"
#include "support/DaemonTestFiles.h"
#include "support/TestMain.h"

#include <nlohmann/json.hpp>

#include <QFile>
#include <QFileInfo>

using nlohmann::json;

namespace {

// Exercises teams and groups through three entrances, the control socket (request), the
// command-line tool (tool) and the installed router script (router), and reads the effects back
// through paneRecord, registry and the files under the home folder. The tests build on each other
// and depend on running in the order of declaration. The registry must still be empty when the
// scripts are checked; then one test creates the team and stores its id and panes in m_team and
// m_panes, later ones queue tasks on it and rename it, and the last one disbands it.
json request(const QString &zav, const json &args = json::object())
{
    return DaemonRequests::request(zav, args);
}

// The tool's output line, or "" when it failed.
QString tool(const QStringList &args, QByteArray *err = nullptr)
{
    // A failed run and a successful run without output both give "". Callers therefore test for
    // expected text or for a result that is not empty.
    QByteArray out;
    const int status = DaemonFixture::runTool(args, &out, err);
    return status == 0 ? QString::fromUtf8(out).trimmed() : QString();
}

// crew-router.sh with its arguments; its exit status and output.
int router(const QStringList &args, QByteArray *out)
{
    QByteArray err;
    // Bash is the program and the script's path its first argument, so this call does not depend
    // on the script's execute permission.
    const int status = DaemonFixture::runTool(QStringList{vorlixHome() + QStringLiteral("/crew/bin/crew-router.sh")} + args,
                                              out, &err, {}, std::chrono::seconds(20), QStringLiteral("/bin/bash"));
    // Errors are joined to the output, so one buffer serves for checking both. An exact comparison
    // with it then also proves that nothing was written to stderr.
    out->append(err);
    return status;
}

// Finds the pane in a fresh list from the daemon and returns a copy of its record, or a null value
// when the pane is gone. Calling value() on that null throws, so test with is_null() where absence
// is expected.
json paneRecord(const QString &paneId)
{
    const json reply = request(QStringLiteral("list-panes"));
    const json panes = reply["data"]["panes"];
    for (const json &pane : panes) {
        if (pane.value("paneId", std::string()) == paneId.toStdString())
            return pane;
    }
    return {};
}

// Parses without exceptions: when the tool fails, its "" becomes a discarded value instead of a
// parse error thrown from here.
json registry()
{
    return json::parse(tool({QStringLiteral("crew"), QStringLiteral("registry-list")}).toStdString(), nullptr, false);
}

} // namespace

class CrewCommandsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<DaemonFixture> m_daemon;
    // The team's id as the tool printed it. It is empty until aTeamIsAManagerAndItsWorkers has
    // run, and it also forms part of the name of the router's state file.
    QString m_team;
    // The team's pane ids, the manager's first and then those of the two workers.
    QStringList m_panes;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFileInfo::exists(DaemonFixture::binary()), "VORLIX_DAEMON_BIN must name the built vorlix");
        m_daemon = std::make_unique<DaemonFixture>();
        QVERIFY2(m_daemon->start(), qPrintable(m_daemon->log()));
    }

    void cleanupTestCase() { m_daemon.reset(); }

    void theScriptsAreInstalled()
    {
        for (const char *name : {"crew-registry.sh", "crew-router.sh"}) {
            const QFileInfo script(vorlixHome() + QStringLiteral("/crew/bin/") + QString::fromLatin1(name));
            QVERIFY(script.isFile());
            QVERIFY(script.permissions() & QFileDevice::ExeOwner);
        }
        QByteArray out;
        // Lists the registry through the script itself instead of the tool. The empty result holds
        // only because no team has been made yet.
        QCOMPARE(DaemonFixture::runTool({vorlixHome() + QStringLiteral("/crew/bin/crew-registry.sh"), QStringLiteral("list")},
                                        &out, nullptr, {}, std::chrono::seconds(20), QStringLiteral("/bin/bash")),
                 0);
        // Compares parsed values, so the script is free in its spacing.
        QVERIFY(json::parse(out.toStdString()) == json::parse(R"({"crews":[]})"));
    }

    void aTeamIsAManagerAndItsWorkers()
    {
        const QString line = tool({QStringLiteral("crew"), QStringLiteral("create"), QStringLiteral("--project"),
                                   QStringLiteral("Shop"), QStringLiteral("--size"), QStringLiteral("2"),
                                   QStringLiteral("--model"), QStringLiteral("opus"), QStringLiteral("--task"),
                                   QStringLiteral("plan the deploy"), QStringLiteral("--agent"), QStringLiteral("codex")});
        QVERIFY2(line.startsWith(QStringLiteral("Agent team shop-")), qPrintable(line + m_daemon->log()));
        // The id is the third word of the line: from "Agent team shop-x ..." section 2 gives
        // "shop-x".
        m_team = line.section(QLatin1Char(' '), 2, 2);
        // Everything after the first ": " is the list of panes, separated by single spaces.
        m_panes = line.section(QStringLiteral(": "), 1).split(QLatin1Char(' '));
        // The size counts workers only, so 2 workers and the manager make 3 panes.
        QCOMPARE(m_panes.size(), 3);

        const json crews = registry()["crews"];
        QCOMPARE(crews.size(), std::size_t(1));
        QVERIFY(crews[0]["managerPaneId"] == m_panes.first().toStdString());
        QCOMPARE(crews[0]["members"].size(), std::size_t(3));

        const json manager = paneRecord(m_panes.first());
        QCOMPARE(manager.value("crewId", std::string()), m_team.toStdString());
        QCOMPARE(manager.value("role", std::string()), std::string("manager"));
        QCOMPARE(manager.value("crewProject", std::string()), std::string("Shop"));
        // The kind follows --agent and the model follows --model, each as given: codex and opus
        // stand side by side on the same pane.
        QCOMPARE(manager.value("agentKind", std::string()), std::string("codex"));
        QCOMPARE(manager.value("model", std::string()), std::string("opus"));
        // The task given at creation goes to the manager, marked with "seed: ".
        QCOMPARE(manager.value("task", std::string()), std::string("seed: plan the deploy"));
        QCOMPARE(paneRecord(m_panes.at(1)).value("role", std::string()), std::string("worker"));
        // File names leave out the percent sign of the pane id, so pane %5 has status-5.json.
        QVERIFY(QFileInfo::exists(vorlixHome() + QStringLiteral("/crew/status-") + m_panes.at(1).mid(1) + QStringLiteral(".json")));
    }

    // Tasks go to free workers, then wait; completing one hands the pane the next.
    void theRouterQueuesAndDequeues()
    {
        QByteArray out;
        // The brief starts with a dash on purpose. It must be stored as text, as the check of
        // "brief" below confirms, and not be taken for an option.
        QCOMPARE(router({QStringLiteral("route"), m_team, QStringLiteral("t1"), QStringLiteral("-v deploy")}, &out), 0);
        QVERIFY2(out.startsWith("Routed t1 to %"), out.constData());
        QCOMPARE(router({QStringLiteral("route"), m_team, QStringLiteral("t2"), QString()}, &out), 0);
        // The team has two workers, busy with t1 and t2, so the third task has to wait.
        QCOMPARE(router({QStringLiteral("route"), m_team, QStringLiteral("t3"), QStringLiteral("verify")}, &out), 0);
        QVERIFY2(out.startsWith("Queued t3"), out.constData());

        QFile file(vorlixHome() + QStringLiteral("/crew/router-") + m_team + QStringLiteral(".json"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const json state = json::parse(file.readAll().toStdString());
        // The tag was picked out of the brief "-v deploy"; nothing else in the call names it.
        QVERIFY(state["taskMeta"]["t1"]["matchedTag"] == std::string("deploy"));
        QVERIFY(state["taskMeta"]["t1"]["brief"] == std::string("-v deploy"));
        std::string worker;
        // The test does not assume which worker got t1, so it looks the pane up in the saved
        // assignments.
        for (const auto &[pane, assignment] : state["assignments"].items()) {
            if (assignment["taskId"] == "t1")
                worker = pane;
        }
        QVERIFY(!worker.empty());
        QCOMPARE(router({QStringLiteral("complete"), m_team, QString::fromStdString(worker)}, &out), 0);
        // Completing t1 frees its pane, and the same call hands it the waiting t3.
        QCOMPARE(out.trimmed(), QByteArray("Completed t1 on ") + QByteArray::fromStdString(worker) + "; next: t3.");
        // The pane's task reads as the task id, a colon and the brief.
        QCOMPARE(paneRecord(QString::fromStdString(worker)).value("task", std::string()), std::string("t3: verify"));
        // A pane without a task is an error with exit status 1, and the message names the pane.
        QCOMPARE(router({QStringLiteral("complete"), m_team, QStringLiteral("%999")}, &out), 1);
        QVERIFY2(out.contains("no task in flight on %999"), out.constData());
    }

    void renamesSayWhetherTheyHappened()
    {
        json reply = request(QStringLiteral("crew"), {{"action", "rename"}, {"crewId", m_team.toStdString()}, {"displayName", " Storefront "}});
        // The name was sent with a space at each end, and the registry holds it trimmed.
        QVERIFY(reply["data"] == json::parse(R"({"ok":true})"));
        QVERIFY(registry()["crews"][0]["displayName"] == std::string("Storefront"));
        reply = request(QStringLiteral("crew"), {{"action", "rename"}, {"crewId", "gone-1"}, {"displayName", "x"}});
        // The outer "ok" says that the command was carried out, the one in "data" whether the
        // rename happened. Each default is the opposite of the expected value, so a missing key
        // fails the check too.
        QCOMPARE(reply.value("ok", false), true);
        QCOMPARE(reply["data"].value("ok", true), false);
        reply = request(QStringLiteral("agent-group-rename"), {{"paneId", "%999"}, {"name", "x"}});
        QCOMPARE(reply["data"].value("ok", true), false);
    }

    void agentGroups()
    {
        const QString line = tool({QStringLiteral("agent-group"), QStringLiteral("create"), QStringLiteral("--count"),
                                   QStringLiteral("2"), QStringLiteral("--model"), QStringLiteral("claude")});
        QVERIFY2(line.startsWith(QStringLiteral("Agent group @")), qPrintable(line));
        const QString window = line.section(QLatin1Char(' '), 2, 2);
        // The first of the group's panes. Its record stands for the others in the checks below.
        const QString pane = line.section(QStringLiteral(": "), 1).section(QLatin1Char(' '), 0, 0);
        QVERIFY(!tool({QStringLiteral("agent-group"), QStringLiteral("add"), QStringLiteral("--window"), window,
                       QStringLiteral("--count"), QStringLiteral("2"), QStringLiteral("--model"), QStringLiteral("claude")})
                     .isEmpty());
        const json record = paneRecord(pane);
        QCOMPARE(record.value("windowKind", std::string()), std::string("group"));
        QCOMPARE(record.value("agentKind", std::string()), std::string("claude"));
        // A record without the field yields 0.0 and fails here.
        QVERIFY(record.value("groupCreatedAt", 0.0) > 946684800000.0);
        // Groups are told apart from teams by this: their panes have no crewId.
        QVERIFY(!record.contains("crewId"));
        QVERIFY(request(QStringLiteral("agent-group-rename"), {{"paneId", pane.toStdString()}, {"name", "Scratch"}})["data"]
                == json::parse(R"({"ok":true})"));
        QCOMPARE(record.value("windowId", std::string()), window.toStdString());
        // Fetches the record again, because the copy in "record" dates from before the rename.
        QCOMPARE(paneRecord(pane).value("windowName", std::string()), std::string("Scratch"));
        int inWindow = 0;
        const json all = request(QStringLiteral("list-panes"))["data"]["panes"];
        for (const json &p : all)
            inWindow += p.value("windowId", std::string()) == window.toStdString();
        // Two panes from create and two from add, all in the one window.
        QCOMPARE(inWindow, 4);
    }

    void disbandingEndsTheTeamsOfAProject()
    {
        // A project without a team is answered with "ok": false in the data, and the existing team
        // is left alone.
        json reply = request(QStringLiteral("crew"), {{"action", "disband"}, {"project", "Nothing here"}});
        QVERIFY(reply["data"]["type"] == std::string("crew-disband"));
        QVERIFY(reply["data"]["ok"] == false);
        // Disbanding goes by project. The team is still found under Shop although its display name
        // is now Storefront.
        reply = request(QStringLiteral("crew"), {{"action", "disband"}, {"project", "Shop"}});
        QVERIFY(reply["data"]["ok"] == true);
        QVERIFY(registry()["crews"].empty());
        // The team's panes must be closed and not merely lose their team marks.
        for (const QString &pane : std::as_const(m_panes))
            QVERIFY(paneRecord(pane).is_null());
        QVERIFY(!QFileInfo::exists(vorlixHome() + QStringLiteral("/crew/router-") + m_team + QStringLiteral(".json")));
    }
};

VORLIX_TEST_MAIN_CORE(CrewCommandsTest)
#include "CrewCommandsTest.moc"
