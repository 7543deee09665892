#include "AccessibilityDesktop.h"
#include "AccessibleReader.h"
#include "RealAppRig.h"
#include "support/EnvironmentSkip.h"
#include "support/CrewRegistryIds.h"
#include "support/TempHome.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <nlohmann/json.hpp>

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTest>

using namespace std::chrono_literals;

// The Agent Team page of the built app on a desktop of its own, against the
// reference daemon's tmux: opened from the rail, it reads its texts; a team
// made from the page (the create menu and the form, driven over the
// accessibility bus and the keyboard) is real panes in the daemon's tmux,
// which the page's roster and the Live Terminal's sidebar show under the
// team, each row named apart, and its creation an alert; Stop, pressed twice, completes one task; Remove on one of two
// teams of one project names both, while Cancel removes neither; and a team
// of that project made while the dialog is open is not removed by its
// confirmation, which names it and asks again.
class AgentTeamPageTest : public QObject {
    Q_OBJECT

    struct Session {
        AccessibilityDesktop desktop{TempHome::current()->path(QStringLiteral("logs"))};
        RealAppRig rig;
        std::optional<AccessibleReader> reader;
        AccessibleReader::Node window;
        QString crewId;
        QStringList panes;  // manager first
    };
    std::unique_ptr<Session> m_session;
    QString m_xdotool;

    AccessibleReader &reader() { return *m_session->reader; }
    QString tmux(const QStringList &arguments) { return m_session->rig.tmux(arguments); }

    QString report()
    {
        return RealAppRig::printedInFull(QStringLiteral("accessible tree"),
                                         m_session->reader ? reader().dump(m_session->window).right(8000) : QString())
            + m_session->rig.report();
    }

    std::optional<AccessibleReader::Node> byIdentifier(const QString &identifier)
    {
        return reader().findByIdentifier(m_session->window, identifier);
    }

    std::optional<AccessibleReader::Node> waitIdentifier(const QString &identifier, std::chrono::milliseconds bound = 20s)
    {
        std::optional<AccessibleReader::Node> node;
        RealAppRig::waitUntil([&] { return (node = byIdentifier(identifier)).has_value(); }, bound);
        return node;
    }

    // Runs xdotool on the test's X server with the app's window focused.
    void xdotool(const QStringList &command)
    {
        const auto run = [&](const QStringList &arguments) {
            QProcess process;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("DISPLAY"), m_session->desktop.display());
            process.setProcessEnvironment(environment);
            process.start(m_xdotool, arguments);
            if (!process.waitForFinished(10000)) {
                process.kill();
                process.waitForFinished(1000);
            }
            return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        };
        const QStringList windows = run({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                         QStringLiteral("Vorlix")})
                                        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(!windows.isEmpty(), qPrintable(report()));
        run({QStringLiteral("windowfocus"), QStringLiteral("--sync"), windows.constLast()});
        run(command);
    }

    // Types into the app's window.
    void type(const QString &text) { xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text}); }

    // Opens a surface from the rail until the window names it (the first
    // launch may still move the window to sign-in meanwhile).
    bool open(const QString &surface)
    {
        return RealAppRig::waitUntil(
            [&] {
                if (reader().name(m_session->window) == QStringLiteral("Vorlix \u2014 ") + surface)
                    return true;
                reader().openSurface(m_session->window, surface, 5s);
                return RealAppRig::waitUntil(
                    [&] { return reader().name(m_session->window) == QStringLiteral("Vorlix \u2014 ") + surface; }, 3s);
            },
            40s);
    }

    nlohmann::json routerState()
    {
        QFile file(m_session->rig.vorlixHome() + QStringLiteral("/crew/router-") + m_session->crewId + QStringLiteral(".json"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    }

    // The daemon's tool of the rig's home; its output, or "" when it failed.
    QString tool(const QStringList &arguments)
    {
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VORLIX_HOME"), m_session->rig.vorlixHome());
        run.setProcessEnvironment(environment);
        run.start(m_session->rig.vorlixHome() + QStringLiteral("/bin/vorlix"), arguments);
        if (!run.waitForFinished(40000)) {
            run.kill();
            run.waitForFinished(1000);
            return {};
        }
        const QString out = QString::fromUtf8(run.readAllStandardOutput()).trimmed();
        return run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0 ? out : QString();
    }

    // A one-worker team of the project made by the tool, as another terminal
    // makes it; its id, or "" when the tool failed.
    QString newTeam(const QString &project)
    {
        return tool({QStringLiteral("crew"), QStringLiteral("create"), QStringLiteral("--project"), project, QStringLiteral("--size"),
                     QStringLiteral("1"), QStringLiteral("--model"), QStringLiteral("sonnet")})
            .section(QLatin1Char(' '), 2, 2);
    }

    QStringList registryTeams()
    {
        return crewRegistryIds(tool({QStringLiteral("crew"), QStringLiteral("registry-list")}).toUtf8());
    }

    int route(const QString &task, const QString &brief)
    {
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VORLIX_HOME"), m_session->rig.vorlixHome());
        run.setProcessEnvironment(environment);
        run.start(QStringLiteral("/bin/bash"), {m_session->rig.vorlixHome() + QStringLiteral("/crew/bin/crew-router.sh"),
                                                QStringLiteral("route"), m_session->crewId, task, brief});
        if (!run.waitForFinished(20000)) {
            run.kill();
            run.waitForFinished(1000);
            return -1;
        }
        if (run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
            qWarning("crew-router.sh route: %s %s", run.readAllStandardOutput().constData(), run.readAllStandardError().constData());
        return run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (m_xdotool.isEmpty())
            VORLIX_ENVIRONMENT_SKIP("xdotool is not installed (Debian package xdotool)");
        m_session = std::make_unique<Session>();
        QString why;
        if (!m_session->desktop.start(&why))
            VORLIX_ENVIRONMENT_SKIP(QStringLiteral("no accessibility desktop here: ") + why);
        Session &s = *m_session;
        s.rig.appEnvironment().insert(QStringLiteral("VORLIX_ACCESSIBILITY_IDENTIFIERS"), QStringLiteral("1"));
        s.desktop.applyTo(s.rig.appEnvironment());
        QVERIFY2(s.rig.startDaemon(), qPrintable(report()));
        s.rig.markFirstLaunchDone();
        QVERIFY2(s.rig.startApp(), qPrintable(report()));
        s.reader.emplace(s.desktop.accessibilityBus());
        const auto window = reader().mainWindow(s.rig.appPid(), 30s);
        QVERIFY2(window, qPrintable(s.rig.report()));
        s.window = *window;
        QVERIFY2(open(QStringLiteral("Agent Team")), qPrintable(report()));
    }

    void cleanupTestCase() { m_session.reset(); }

    // The page says what it shows; the daemon has no team yet.
    void thePageReadsItsTexts()
    {
        QVERIFY2(reader().waitFor(m_session->window, QStringLiteral("heading"), QStringLiteral("Agent Team"), 20s),
                 qPrintable(report()));
        QVERIFY2(RealAppRig::waitUntil(
                     [&] { return reader().showsText(m_session->window, QStringLiteral("No agents yet")); }, 20s),
                 qPrintable(report()));
        QVERIFY(reader().showsText(m_session->window, QStringLiteral("Manage agent teams and groups on this computer.")));
        QVERIFY(reader().showsText(m_session->window, QStringLiteral("Showing This computer")));
        QVERIFY(reader().find(m_session->window, QStringLiteral("text"), QStringLiteral("Filter agent teams, panes, tasks\u2026"))
                || reader().showsText(m_session->window, QStringLiteral("Filter agent teams, panes, tasks\u2026")));
    }

    // The create menu, "New agent team", a project typed into the form and
    // "Create Agent Team": a manager and three workers in the daemon's tmux,
    // on the page and in the Live Terminal's sidebar under the team.
    void aTeamCreatedFromThePageIsRealPanes()
    {
        Session &s = *m_session;
        const auto create = waitIdentifier(QStringLiteral("crew-control-create"));
        QVERIFY2(create, qPrintable(report()));
        QVERIFY(reader().press(*create));
        const auto newTeam = waitIdentifier(QStringLiteral("crew-create-team"));
        QVERIFY2(newTeam, qPrintable(report()));
        QVERIFY(reader().press(*newTeam));
        QVERIFY2(waitIdentifier(QStringLiteral("crew-spawn-create")), qPrintable(report()));
        type(QStringLiteral("Shop API"));
        const auto submit = waitIdentifier(QStringLiteral("crew-spawn-create"));
        QVERIFY2(RealAppRig::waitUntil([&] { return reader().has(*submit, AccessibleReader::State::Enabled); }, 10s),
                 qPrintable(report()));
        QVERIFY(reader().press(*submit));

        QVERIFY2(RealAppRig::waitUntil(
                     [&] {
                         return reader().showsText(
                             s.window, QStringLiteral("Agent team created for \u201CShop API\u201D (1 mgr + 3 claude workers, sonnet)."));
                     },
                     40s),
                 qPrintable(report()));
        // An alert, as a screen reader is told of it.
        QVERIFY2(reader().find(s.window, QStringLiteral("alert message"),
                               QStringLiteral("Agent team created for \u201CShop API\u201D (1 mgr + 3 claude workers, sonnet).")),
                 qPrintable(report()));
        const QStringList panes = tmux({QStringLiteral("list-panes"), QStringLiteral("-a"), QStringLiteral("-F"),
                                        QStringLiteral("#{pane_id} #{@vorlix-crew-id} #{@vorlix-crew-role}")})
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(panes.size(), 4);
        s.crewId = panes.first().section(QLatin1Char(' '), 1, 1);
        for (const QString &line : panes) {
            QCOMPARE(line.section(QLatin1Char(' '), 1, 1), s.crewId);
            s.panes << line.section(QLatin1Char(' '), 0, 0);
        }
        QVERIFY(panes.first().endsWith(QStringLiteral(" manager")));

        // The roster's card, expanded as the only entry, with a row and a state per pane.
        QVERIFY2(RealAppRig::waitUntil(
                     [&] {
                         return reader().find(s.window, QStringLiteral("push button"),
                                              QStringLiteral("Shop API, expanded, 4 members")).has_value();
                     },
                     20s),
                 qPrintable(report()));
        // A Stop per worker; the manager is on the manager line, with none.
        for (const QString &pane : s.panes.mid(1))
            QVERIFY2(waitIdentifier(QStringLiteral("crew-stop-") + pane), qPrintable(pane + QLatin1Char('\n') + report()));
        QVERIFY2(!byIdentifier(QStringLiteral("crew-stop-") + s.panes.constFirst()), qPrintable(report()));
        QVERIFY(reader().showsText(s.window, QStringLiteral("Idle")) || reader().showsText(s.window, QStringLiteral("Working")));

        // The card's More menu, made as it first opens, offers Rename; Escape closes it.
        const auto more = reader().waitFor(s.window, QStringLiteral("push button"), QStringLiteral("More"), 10s);
        QVERIFY2(more, qPrintable(report()));
        QVERIFY(reader().press(*more));
        QVERIFY2(RealAppRig::waitUntil([&] { return reader().showsText(s.window, QStringLiteral("Rename team")); }, 10s),
                 qPrintable(report()));
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        QVERIFY2(RealAppRig::waitUntil([&] { return !reader().showsText(s.window, QStringLiteral("Rename team")); }, 10s),
                 qPrintable(report()));

        // The Live Terminal's sidebar groups the four panes under the team.
        QVERIFY2(open(QStringLiteral("Live Terminal")), qPrintable(report()));
        const auto list = reader().waitFor(s.window, QStringLiteral("list"), QStringLiteral("Panes"), 30s);
        QVERIFY2(list, qPrintable(report()));
        QVERIFY2(RealAppRig::waitUntil(
                     [&] {
                         return !reader().findAll(*list, [&](const AccessibleReader::Node &n) {
                                             return reader().role(n) == QLatin1String("push button")
                                                 && reader().name(n).startsWith(QStringLiteral("Shop API,"));
                                         }).isEmpty();
                     },
                     30s),
                 qPrintable(report()));
        // Its rows, which share the team's label, each read a name of their
        // own: the pane's id, and the manager's role on the manager's.
        QStringList names;
        QVERIFY2(RealAppRig::waitUntil(
                     [&] {
                         names.clear();
                         for (const QString &pane : std::as_const(s.panes)) {
                             const auto row = reader().showPaneRow(*list, pane, QStringLiteral("Shop API"), 2s);
                             if (row)
                                 names << reader().name(*row);
                         }
                         return names.size() == s.panes.size();
                     },
                     30s),
                 qPrintable(names.join(QLatin1Char('\n')) + report()));
        QCOMPARE(QSet<QString>(names.cbegin(), names.cend()).size(), names.size());
        for (qsizetype i = 0; i < names.size(); ++i) {
            QVERIFY2(names.at(i).contains(s.panes.at(i)), qPrintable(names.at(i)));
            QCOMPARE(names.at(i).contains(QLatin1String(", Manager,")), i == 0);
        }
        QVERIFY2(open(QStringLiteral("Agent Team")), qPrintable(report()));
    }

    // Two tasks in flight and one queued per free worker; Stop pressed twice
    // on a worker completes its one task and leaves the next it dequeued.
    void stopPressedTwiceCompletesOneTask()
    {
        Session &s = *m_session;
        QVERIFY2(!s.crewId.isEmpty(), "the team of the test before is missing");
        for (int i = 1; i <= 4; ++i)
            QCOMPARE(route(QStringLiteral("t%1").arg(i), QStringLiteral("step %1").arg(i)), 0);
        QString worker;
        const nlohmann::json before = routerState();
        for (const auto &[pane, assignment] : before["assignments"].items()) {
            if (assignment.value("taskId", std::string()) == "t1")
                worker = QString::fromStdString(pane);
        }
        QVERIFY2(s.panes.contains(worker), routerState().dump().c_str());
        const auto stop = waitIdentifier(QStringLiteral("crew-stop-") + worker);
        QVERIFY2(stop, qPrintable(report()));
        reader().press(*stop);
        reader().press(*stop);
        QVERIFY2(RealAppRig::waitUntil(
                     [&] { return reader().showsText(s.window, QStringLiteral("Completed t1 on ") + worker + QStringLiteral("; next: t4.")); },
                     20s),
                 qPrintable(report()));
        TestWait::run(1500);
        const nlohmann::json after = routerState();
        QVERIFY2(after["completed"] == nlohmann::json::array({"t1"}), after.dump().c_str());
        QVERIFY2(after["assignments"][worker.toStdString()]["taskId"] == "t4", after.dump().c_str());
    }

    // Two teams of one project: Remove on one of them asks about both (the
    // daemon removes teams by project), and Cancel removes neither.
    void twoTeamsOfOneProjectAreNamedTogether()
    {
        Session &s = *m_session;
        const auto create = [&] { return newTeam(QStringLiteral("Ledger")); };
        const QString first = create();
        const QString second = create();
        QVERIFY2(!first.isEmpty() && !second.isEmpty() && first != second, qPrintable(report()));
        const QStringList before = registryTeams();
        QVERIFY(before.contains(first) && before.contains(second));
        // The page shows them once the user reloads its roster.
        const auto reload = reader().waitFor(s.window, QStringLiteral("push button"), QStringLiteral("Reload roster"), 10s);
        QVERIFY2(reload, qPrintable(report()));
        QVERIFY(reader().press(*reload));

        const auto remove = waitIdentifier(QStringLiteral("crew-remove-") + second, 30s);
        QVERIFY2(remove, qPrintable(report()));
        QVERIFY(reader().press(*remove));
        // The message names each team with its panes.
        const auto named = [&](const QString &line) {
            return !reader().findAll(s.window, [&](const AccessibleReader::Node &n) { return reader().name(n).contains(line); }).isEmpty();
        };
        for (const QString &team : {first, second}) {
            QVERIFY2(RealAppRig::waitUntil([&] { return named(QStringLiteral("\u201CLedger\u201D (") + team + QStringLiteral("): 2 panes")); },
                                           20s),
                     qPrintable(report()));
        }
        QVERIFY(reader().showsText(s.window, QStringLiteral("Remove 2 agent teams of \u201CLedger\u201D?")));
        const auto cancel = waitIdentifier(QStringLiteral("crewDialogCancel"));
        QVERIFY2(cancel, qPrintable(report()));
        QVERIFY(reader().press(*cancel));
        QVERIFY2(RealAppRig::waitUntil([&] { return !byIdentifier(QStringLiteral("crewDialogCancel")); }, 10s), qPrintable(report()));
        TestWait::run(1500);
        QCOMPARE(registryTeams(), before);
        QVERIFY(waitIdentifier(QStringLiteral("crew-remove-") + first));
    }

    // Two "Payroll" teams are named by the dialog; a third one made by the
    // tool while it is open survives the confirmation: the dialog names all
    // three and asks again, and only the next confirmation removes them.
    void aTeamMadeWhileTheDialogIsOpenSurvivesItsConfirmation()
    {
        Session &s = *m_session;
        const auto create = [&] { return newTeam(QStringLiteral("Payroll")); };
        const QString first = create();
        const QString second = create();
        QVERIFY2(!first.isEmpty() && !second.isEmpty() && first != second, qPrintable(report()));
        const auto reload = reader().waitFor(s.window, QStringLiteral("push button"), QStringLiteral("Reload roster"), 10s);
        QVERIFY2(reload, qPrintable(report()));
        QVERIFY(reader().press(*reload));
        const auto remove = waitIdentifier(QStringLiteral("crew-remove-") + first, 30s);
        QVERIFY2(remove, qPrintable(report()));
        QVERIFY(reader().press(*remove));
        QVERIFY2(RealAppRig::waitUntil([&] { return reader().showsText(s.window, QStringLiteral("Remove 2 agent teams of \u201CPayroll\u201D?")); }, 20s),
                 qPrintable(report()));
        const auto confirm = waitIdentifier(QStringLiteral("crewDialogConfirm"));
        QVERIFY2(confirm, qPrintable(report()));
        QCOMPARE(reader().name(*confirm), QStringLiteral("Remove 2 Agent Teams"));

        // Another terminal makes a third team of the project meanwhile.
        const QString third = create();
        QVERIFY2(!third.isEmpty(), qPrintable(report()));
        QVERIFY(reader().press(*confirm));
        QVERIFY2(RealAppRig::waitUntil([&] { return reader().showsText(s.window, QStringLiteral("Remove 3 agent teams of \u201CPayroll\u201D?")); }, 20s),
                 qPrintable(report()));
        const auto says = [&](const QString &words) {
            return !reader().findAll(s.window, [&](const AccessibleReader::Node &n) { return reader().name(n).contains(words); }).isEmpty();
        };
        QVERIFY2(says(QStringLiteral("The agent teams of this project changed while this was open.")), qPrintable(report()));
        QVERIFY2(says(QStringLiteral("\u201CPayroll\u201D (") + third), qPrintable(report()));
        TestWait::run(1500);
        const QStringList kept = registryTeams();
        QVERIFY2(kept.contains(first) && kept.contains(second) && kept.contains(third), qPrintable(kept.join(QLatin1Char(' '))));

        // Confirmed again, with all three named: all three go.
        const auto again = waitIdentifier(QStringLiteral("crewDialogConfirm"));
        QVERIFY2(again, qPrintable(report()));
        QCOMPARE(reader().name(*again), QStringLiteral("Remove 3 Agent Teams"));
        QVERIFY(reader().press(*again));
        QVERIFY2(RealAppRig::waitUntil(
                     [&] {
                         const QStringList now = registryTeams();
                         return !now.contains(first) && !now.contains(second) && !now.contains(third);
                     },
                     30s),
                 qPrintable(report()));
        QVERIFY2(RealAppRig::waitUntil([&] { return !byIdentifier(QStringLiteral("crewDialogConfirm")); }, 10s), qPrintable(report()));
    }
};

VORLIX_TEST_MAIN_CORE(AgentTeamPageTest)
#include "AgentTeamPageTest.moc"
