#include "AccessibilityDesktop.h"
#include "AccessibleReader.h"
#include "RealAppRig.h"
#include "support/EnvironmentSkip.h"
#include "support/TempHome.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <csignal>

using namespace std::chrono_literals;

// The Live Terminal's pane list, header and awaiting-you card of the built
// app on a desktop of its own, driven as a user drives it (keys typed on the
// X server, buttons pressed over the accessibility bus) against the
// reference daemon's tmux: a pane picked by keyboard in a closed group shows
// selected; its row and the header say what it runs and that it prints; an
// agent that waits for the user is marked in its closed group and on its
// row, its card shows when it is picked, and the option pressed on the card
// reaches the agent; the pane picked last is the one the next start opens on,
// however the app was told to end.
class LiveTerminalPaneListTest : public QObject {
    Q_OBJECT

    struct Session {
        AccessibilityDesktop desktop{TempHome::current()->path(QStringLiteral("logs"))};
        RealAppRig rig;
        std::optional<AccessibleReader> reader;
        AccessibleReader::Node window;
        AccessibleReader::Node list;
        // In the roster's order (groups sorted by title): agent, quiet, ticker.
        QString agent, quiet, ticker;
    };
    std::unique_ptr<Session> m_session;
    QString m_xdotool;

    QString report()
    {
        return m_session->rig.report() + QStringLiteral("\n=== tree\n")
            + (m_session->reader ? reader().dump(m_session->window).right(6000) : QString());
    }

    AccessibleReader &reader() { return *m_session->reader; }

    // The started app's main window, on the Live Terminal, and its pane list.
    void openPaneList()
    {
        Session &s = *m_session;
        const auto window = reader().mainWindow(s.rig.appPid(), 30s);
        QVERIFY2(window, qPrintable(s.rig.report()));
        s.window = *window;
        QVERIFY2(reader().openSurface(s.window, QStringLiteral("Live Terminal"), 20s), qPrintable(report()));
        const auto list = reader().waitFor(s.window, QStringLiteral("list"), QStringLiteral("Panes"), 30s);
        QVERIFY2(list, qPrintable(report()));
        s.list = *list;
    }
    QString tmux(const QStringList &arguments) { return m_session->rig.tmux(arguments); }

    // Presses keys on the test's X server, in the app's window.
    void pressKeys(const QString &keys)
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
                                         QStringLiteral("Live Terminal")})
                                        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(!windows.isEmpty(), qPrintable(report()));
        run({QStringLiteral("windowfocus"), QStringLiteral("--sync"), windows.constLast()});
        run({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
    }

    std::optional<AccessibleReader::Node> rowOf(const QString &paneId)
    {
        return reader().paneRow(m_session->list, paneId);
    }

    bool rowShowsSelected(const QString &paneId)
    {
        const auto row = rowOf(paneId);
        return row && reader().has(*row, AccessibleReader::State::Selected);
    }

    // The group header of the window `name` (its accessible name starts with the title).
    std::optional<AccessibleReader::Node> headerOf(const QString &name)
    {
        return reader().paneGroupHeader(m_session->list, name);
    }

    QString lastScreenLine(const QString &paneId)
    {
        const QStringList lines = tmux({QStringLiteral("capture-pane"), QStringLiteral("-p"), QStringLiteral("-t"), paneId})
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return lines.isEmpty() ? QString() : lines.constLast().trimmed();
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

        // The agent keeps its conversation, so the app renders its pane from
        // that history (the default), while its prompt is on its screen.
        const QString stub = qEnvironmentVariable("VORLIX_SOURCE_DIR") + QStringLiteral("/peers/daemon/agent-stub/vorlix-agent-stub");
        s.agent = s.rig.newSession(QStringLiteral("agent"),
                             {QStringLiteral("/bin/sh"), stub, QStringLiteral("--id"), QStringLiteral("e2e-1"),
                              QStringLiteral("--question"), QStringLiteral("Ship the roster fix?"), QStringLiteral("--options"),
                              QStringLiteral(R"(["1: Ship it","2: Wait"])"), QStringLiteral("--transcript"),
                              TempHome::current()->path(QStringLiteral("agent-conversation.jsonl"))});
        s.quiet = s.rig.newSession(QStringLiteral("quiet"));
        s.ticker = s.rig.newSession(QStringLiteral("ticker"), {QStringLiteral("while :; do date; sleep 1; done")});
        QVERIFY2(s.agent.startsWith('%') && s.quiet.startsWith('%') && s.ticker.startsWith('%'), qPrintable(report()));

        s.rig.markFirstLaunchDone();
        QVERIFY2(s.rig.startApp(), qPrintable(report()));
        s.reader.emplace(s.desktop.accessibilityBus());
        openPaneList();
        if (QTest::currentTestFailed())
            return;
        // The first pane of the roster shows, in its open group.
        QVERIFY2(RealAppRig::waitUntil([&] { return rowShowsSelected(s.agent); }, 30s), qPrintable(report()));
    }

    void cleanupTestCase() { m_session.reset(); }

    // The third pane, by its number: its closed group opens and its row shows
    // selected; its row and the header read its program and that it prints.
    void aPanePickedByKeyboardShowsSelected()
    {
        Session &s = *m_session;
        QVERIFY(!rowOf(s.ticker));
        pressKeys(QStringLiteral("ctrl+alt+3"));
        QVERIFY2(RealAppRig::waitUntil([&] { return rowShowsSelected(s.ticker); }, 20s), qPrintable(report()));
        QVERIFY2(RealAppRig::waitUntil([&] { return !rowOf(s.agent); }, 10s), qPrintable(report()));

        // Its label is its program and folder (never tmux's default title,
        // the host name), and it reads "running", on its row and in the header.
        const auto fact = [&](const char *format) {
            return tmux({QStringLiteral("display-message"), QStringLiteral("-p"), QStringLiteral("-t"), s.ticker,
                         QString::fromLatin1(format)});
        };
        const QString label = fact("#{pane_current_command}") + QStringLiteral(" \u00B7 ")
                            + QFileInfo(fact("#{pane_current_path}")).fileName();
        const auto runningTexts = [&] {
            return reader().findAll(s.window, [&](const AccessibleReader::Node &n) {
                return reader().name(n) == QLatin1String("running") || reader().text(n) == QLatin1String("running");
            });
        };
        // The row reads its label and its pane's id.
        QVERIFY2(RealAppRig::waitUntil(
                     [&] { return rowOf(s.ticker) && reader().name(*rowOf(s.ticker)) == label + QStringLiteral(", ") + s.ticker; },
                     10s),
                 qPrintable(label + QLatin1Char('\n') + report()));
        // The row's status badge and the header's caption; the header's title.
        QVERIFY2(RealAppRig::waitUntil([&] { return runningTexts().size() >= 2; }, 15s), qPrintable(report()));
        QVERIFY2(reader().find(s.window, QStringLiteral("label"), label), qPrintable(report()));
    }

    // The agent's prompt marks its closed group and its row; picked, its card
    // shows the question, and the option pressed reaches the agent as its
    // number; once the agent has its answer the marks go.
    void anAgentsPromptShowsAndItsAnswerReachesTheAgent()
    {
        Session &s = *m_session;
        const QString waiting = QStringLiteral("1 waiting on you");
        QVERIFY2(RealAppRig::waitUntil(
                     [&] {
                         const auto header = headerOf(QStringLiteral("agent"));
                         return header && reader().description(*header) == waiting;
                     },
                     30s),
                 qPrintable(report()));

        pressKeys(QStringLiteral("ctrl+alt+1"));
        QVERIFY2(RealAppRig::waitUntil([&] { return rowShowsSelected(s.agent); }, 20s), qPrintable(report()));
        const auto badge = [&] {
            const auto row = rowOf(s.agent);
            return row && !reader().findAll(*row, [&](const AccessibleReader::Node &n) {
                               return reader().name(n) == QLatin1String("Waiting on you");
                           }).isEmpty();
        };
        QVERIFY2(RealAppRig::waitUntil(badge, 15s), qPrintable(report()));

        std::optional<AccessibleReader::Node> option;
        QVERIFY2(RealAppRig::waitUntil(
                     [&] { return (option = reader().find(s.window, QStringLiteral("push button"), QStringLiteral("Ship it"))).has_value(); },
                     30s),
                 qPrintable(report()));
        QVERIFY2(reader().showsText(s.window, QStringLiteral("Ship the roster fix?")), qPrintable(report()));
        QVERIFY(reader().press(*option));
        // The agent takes the option as its menu does, with nothing more
        // typed, and resolves its prompt.
        QVERIFY2(RealAppRig::waitUntil(
                     [&] {
                         const QString screen = tmux({QStringLiteral("capture-pane"), QStringLiteral("-p"), QStringLiteral("-t"), s.agent});
                         return screen.contains(QStringLiteral("answer: 1")) && screen.contains(QStringLiteral("<<<LANTERN-RESOLVED id=e2e-1>>>"));
                     },
                     15s),
                 qPrintable(lastScreenLine(s.agent) + QLatin1Char('\n') + report()));
        QVERIFY2(RealAppRig::waitUntil([&] { return !badge(); }, 20s), qPrintable(report()));
        QVERIFY2(RealAppRig::waitUntil(
                     [&] { return !reader().find(s.window, QStringLiteral("push button"), QStringLiteral("Ship it")); }, 20s),
                 qPrintable(report()));
    }

    // Told to end a moment after a pick (a logout, `systemctl --user stop`,
    // Ctrl+C, a closed terminal), the app writes the pick still waiting for
    // the disk on its way out, and its next start opens on that pane.
    void thePanePickedLastOutlivesEveryEnd_data()
    {
        QTest::addColumn<int>("signo");
        // The pane's number in the roster: never the first (where a start
        // without a remembered pane opens), nor the pane picked before.
        QTest::addColumn<int>("number");
        QTest::newRow("SIGTERM") << int(SIGTERM) << 2;
        QTest::newRow("SIGINT") << int(SIGINT) << 3;
        QTest::newRow("SIGHUP") << int(SIGHUP) << 2;
    }
    void thePanePickedLastOutlivesEveryEnd()
    {
        QFETCH(int, signo);
        QFETCH(int, number);
        Session &s = *m_session;
        const QString pane = QStringList{s.agent, s.quiet, s.ticker}.at(number - 1);
        pressKeys(QStringLiteral("ctrl+alt+%1").arg(number));
        QVERIFY2(RealAppRig::waitUntil([&] { return rowShowsSelected(pane); }, 20s), qPrintable(report()));
        TestWait::run(300);
        const qint64 pid = s.rig.appPid();
        QCOMPARE(::kill(pid_t(pid), signo), 0);
        QVERIFY2(RealAppRig::waitUntil([&] { return !s.rig.appRunning(); }, 20s), qPrintable(report()));
        // It went the way its Quit goes, then ended by the signal.
        const QString quitLine = QStringLiteral("EXIT-REASON kind=applicationWillTerminate pid=%1 ").arg(pid);
        QVERIFY2(s.rig.diagnosticLog().contains(quitLine), qPrintable(quitLine + report()));
        QCOMPARE(s.rig.waitForAppExit(0s), std::nullopt);

        QVERIFY2(s.rig.startApp(), qPrintable(report()));
        openPaneList();
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(RealAppRig::waitUntil([&] { return rowShowsSelected(pane); }, 30s), qPrintable(pane + QLatin1Char('\n') + report()));
    }
};

VORLIX_TEST_MAIN_CORE(LiveTerminalPaneListTest)
#include "LiveTerminalPaneListTest.moc"
