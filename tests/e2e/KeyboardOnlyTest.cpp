#include "AccessibilityDesktop.h"
#include "AccessibleReader.h"
#include "RealAppRig.h"
#include "support/EnvironmentSkip.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <QStandardPaths>
#include <QTest>

using namespace std::chrono_literals;

// The built app used with the keyboard alone (keys typed on the X server),
// read over the accessibility bus: from launch every surface comes by its
// shortcut, also from inside the terminal, its title a heading; the terminal
// is left by its key;
// Tab reaches the rail's status panel button, Return opens the panel and
// Escape closes it with the keyboard back on the button; the awaiting card
// of an agent is answered with Tab and Return and the answer reaches the
// agent.
class KeyboardOnlyTest : public QObject {
    Q_OBJECT

    struct Session {
        AccessibilityDesktop desktop{TempHome::current()->path(QStringLiteral("logs"))};
        RealAppRig rig;
        std::optional<AccessibleReader> reader;
        AccessibleReader::Node window;
        // In the roster's order (groups sorted by title): the agent, then a shell.
        QString agent, shell;
    };
    std::unique_ptr<Session> m_session;

    QString report()
    {
        return reportToFile(m_session->reader, m_session->window, QStringLiteral("keyboard-only-tree.txt"),
                            m_session->rig.report());
    }

    AccessibleReader &reader() { return *m_session->reader; }
    QString tmux(const QStringList &arguments) { return m_session->rig.tmux(arguments); }

    // Presses keys (xdotool's names) in the app's window.
    void pressKeys(const QString &keys)
    {
        const AccessibilityDesktop &desktop = m_session->desktop;
        const QStringList windows = desktop.xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                                     QString::number(m_session->rig.appPid())})
                                        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(!windows.isEmpty(), "the app shows no window");
        desktop.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), windows.constLast()});
        desktop.xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
    }

    // A page's panel reached over the accessibility bus. The bound is sized for a
    // busy two-core machine, where a terminal page being attached can hold up
    // the app's answers to a whole walk of the tree for seconds.
    bool pageShows(const QString &title)
    {
        return reader().waitFor(m_session->window, QStringLiteral("panel"), title, 30s).has_value();
    }

    bool focused(const QString &role, const QString &name)
    {
        const auto node = reader().find(m_session->window, role, name);
        return node && reader().has(*node, AccessibleReader::State::Focused);
    }

    // Presses Tab until the control of that role and name has the keyboard;
    // false when it never does within `presses`.
    bool tabTo(const QString &role, const QString &name, int presses)
    {
        for (int i = 0; i < presses; ++i) {
            if (RealAppRig::waitUntil([&] { return focused(role, name); }, 300ms))
                return true;
            pressKeys(QStringLiteral("Tab"));
        }
        return focused(role, name);
    }

    bool terminalHasKeyboard() { return reader().terminalHasKeyboard(m_session->window); }

    // Picks the pane by its key until its row shows selected (the surface
    // takes its keys once it is active again, a moment after it shows).
    bool pickPane(const QString &keys, const QString &paneId)
    {
        const auto selected = [&] {
            const auto list = reader().find(m_session->window, QStringLiteral("list"), QStringLiteral("Panes"));
            const auto row = list ? reader().paneRow(*list, paneId) : std::nullopt;
            return row && reader().has(*row, AccessibleReader::State::Selected);
        };
        for (int attempt = 0; attempt < 10; ++attempt) {
            pressKeys(keys);
            if (RealAppRig::waitUntil(selected, 3s))
                return true;
        }
        return false;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            VORLIX_ENVIRONMENT_SKIP("xdotool is not installed (Debian package xdotool)");
        m_session = std::make_unique<Session>();
        QString why;
        if (!m_session->desktop.start(&why))
            VORLIX_ENVIRONMENT_SKIP(QStringLiteral("no accessibility desktop here: ") + why);
        Session &s = *m_session;
        // Pane rows published under their identifiers.
        s.rig.appEnvironment().insert(QStringLiteral("VORLIX_ACCESSIBILITY_IDENTIFIERS"), QStringLiteral("1"));
        s.desktop.applyTo(s.rig.appEnvironment());
        QVERIFY2(s.rig.startDaemon(), qPrintable(s.rig.report()));
        const QString stub = qEnvironmentVariable("VORLIX_SOURCE_DIR") + QStringLiteral("/peers/daemon/agent-stub/vorlix-agent-stub");
        s.agent = s.rig.newSession(QStringLiteral("agent"),
                             {QStringLiteral("/bin/sh"), stub, QStringLiteral("--id"), QStringLiteral("keys-1"),
                              QStringLiteral("--question"), QStringLiteral("Merge the branch?"), QStringLiteral("--options"),
                              QStringLiteral(R"(["1: Merge it","2: Hold"])"), QStringLiteral("--transcript"),
                              TempHome::current()->path(QStringLiteral("agent-conversation.jsonl"))});
        s.shell = s.rig.newSession(QStringLiteral("shell"));
        QVERIFY2(s.agent.startsWith('%') && s.shell.startsWith('%'), qPrintable(s.rig.report()));

        s.rig.markFirstLaunchDone();
        QVERIFY2(s.rig.startApp(), qPrintable(s.rig.report()));
        s.reader.emplace(s.desktop.accessibilityBus());
        const auto window = reader().mainWindow(s.rig.appPid(), 30s);
        QVERIFY2(window, qPrintable(s.rig.report()));
        s.window = *window;
        // The window opens on the Live Terminal with the panes listed.
        QVERIFY2(reader().waitFor(s.window, QStringLiteral("list"), QStringLiteral("Panes"), 30s), qPrintable(report()));
    }

    void cleanupTestCase() { m_session.reset(); }

    // The shell's pane picked by its key takes the keyboard; a surface's
    // shortcut works from inside it; back on the Live Terminal, the leave key
    // gives the keyboard back to the window.
    void theTerminalTakesAndLeavesTheKeyboard()
    {
        Session &s = *m_session;
        QVERIFY2(pickPane(QStringLiteral("ctrl+alt+2"), s.shell), qPrintable(report()));
        QVERIFY2(RealAppRig::waitUntil([&] { return terminalHasKeyboard(); }, 20s), qPrintable(report()));
        pressKeys(QStringLiteral("ctrl+shift+1"));
        QVERIFY2(pageShows(QStringLiteral("Agent Team")), qPrintable(report()));
        pressKeys(QStringLiteral("ctrl+shift+0"));
        QVERIFY2(pageShows(QStringLiteral("Live Terminal")), qPrintable(report()));
        // Picked again, the shell's terminal is made anew and takes the keyboard.
        QVERIFY2(pickPane(QStringLiteral("ctrl+alt+1"), s.agent), qPrintable(report()));
        QVERIFY2(pickPane(QStringLiteral("ctrl+alt+2"), s.shell), qPrintable(report()));
        QVERIFY2(RealAppRig::waitUntil([&] { return terminalHasKeyboard(); }, 20s), qPrintable(report()));
        // Left, the keyboard is on a control of the window (a terminal still
        // attaching may take it back once: the key is pressed again then).
        const auto focusedOutside = [&] {
            return !reader().findAll(s.window, [&](const AccessibleReader::Node &node) {
                        return reader().has(node, AccessibleReader::State::Focused)
                            && reader().role(node) != QLatin1String("web document")
                            && reader().name(node) != QLatin1String("Terminal input") && reader().role(node) != QLatin1String("frame");
                    }).isEmpty();
        };
        bool left = false;
        for (int attempt = 0; attempt < 5 && !left; ++attempt) {
            pressKeys(QStringLiteral("ctrl+shift+Tab"));
            left = RealAppRig::waitUntil(focusedOutside, 3s);
        }
        QVERIFY2(left, qPrintable(report()));
    }

    // From any surface each other one comes by its shortcut, its title a heading.
    void everySurfaceByItsShortcut_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("page");
        QTest::newRow("Agent Team") << "ctrl+shift+1" << "Agent Team";
        QTest::newRow("Account Board") << "ctrl+shift+2" << "Account Board";
        QTest::newRow("Inbox") << "ctrl+shift+3" << "Inbox";
        QTest::newRow("Local Servers") << "ctrl+shift+4" << "Local Servers";
        QTest::newRow("Activity") << "ctrl+shift+5" << "Activity";
        QTest::newRow("Devices") << "ctrl+shift+6" << "Devices";
        QTest::newRow("Skills") << "ctrl+shift+k" << "Skills";
        QTest::newRow("Settings") << "ctrl+shift+comma" << "Settings";
        QTest::newRow("Get this computer ready") << "ctrl+shift+g" << "Get this computer ready";
    }

    void everySurfaceByItsShortcut()
    {
        QFETCH(QString, keys);
        QFETCH(QString, page);
        pressKeys(QStringLiteral("ctrl+shift+0"));
        QVERIFY2(pageShows(QStringLiteral("Live Terminal")), qPrintable(report()));
        pressKeys(keys);
        QVERIFY2(pageShows(page), qPrintable(report()));
        // Its title is a heading, as a screen reader's heading keys find it.
        const auto headings = [&] {
            return reader().findAll(m_session->window, [&](const AccessibleReader::Node &node) {
                return reader().role(node) == QLatin1String("heading");
            });
        };
        QVERIFY2(RealAppRig::waitUntil([&] { return !headings().isEmpty(); }, 10s), qPrintable(report()));
        QVERIFY2(!reader().find(m_session->window, QStringLiteral("panel"), QStringLiteral("Live Terminal")), qPrintable(report()));
    }

    // Tab reaches the rail's status panel button; Return opens the panel,
    // Escape closes it and the keyboard is on the button again.
    void theStatusPanelByKeyboard()
    {
        const std::optional<qint64> pid = m_session->rig.daemonPid();
        QVERIFY(pid);
        pressKeys(QStringLiteral("ctrl+shift+6"));
        QVERIFY2(pageShows(QStringLiteral("Devices")), qPrintable(report()));
        const QString button = QStringLiteral("Status Panel");
        QVERIFY2(tabTo(QStringLiteral("push button"), button, 120), qPrintable(report()));
        pressKeys(QStringLiteral("Return"));
        QVERIFY2(reader().waitFor(m_session->window, QStringLiteral("label"), QStringLiteral("PID %1").arg(*pid), 20s),
                 qPrintable(report()));
        pressKeys(QStringLiteral("Escape"));
        QVERIFY2(RealAppRig::waitUntil(
                     [&] { return !reader().find(m_session->window, QStringLiteral("label"), QStringLiteral("PID %1").arg(*pid)); }, 10s),
                 qPrintable(report()));
        QVERIFY2(RealAppRig::waitUntil([&] { return focused(QStringLiteral("push button"), button); }, 10s), qPrintable(report()));
    }

    // The agent's pane picked by its key shows its card; the leave key and
    // Tab reach its option, Return answers, and the agent takes the answer.
    void theAwaitingCardAnsweredByKeyboard()
    {
        Session &s = *m_session;
        pressKeys(QStringLiteral("ctrl+shift+0"));
        QVERIFY2(pageShows(QStringLiteral("Live Terminal")), qPrintable(report()));
        QVERIFY2(pickPane(QStringLiteral("ctrl+alt+1"), s.agent), qPrintable(report()));
        const QString option = QStringLiteral("Merge it");
        QVERIFY2(reader().waitFor(s.window, QStringLiteral("push button"), option, 30s), qPrintable(report()));
        // The agent's terminal takes the keyboard once it is made; the leave key gives it to the card.
        QVERIFY2(RealAppRig::waitUntil([&] { return terminalHasKeyboard(); }, 20s), qPrintable(report()));
        // The terminal, still attaching, may take the keyboard back: the keys are pressed again then.
        const auto answered = [&] {
            const QString screen = tmux({QStringLiteral("capture-pane"), QStringLiteral("-p"), QStringLiteral("-t"), s.agent});
            return screen.contains(QStringLiteral("answer: 1"));
        };
        bool done = false;
        for (int attempt = 0; attempt < 4 && !done; ++attempt) {
            pressKeys(QStringLiteral("ctrl+shift+Tab"));
            if (!tabTo(QStringLiteral("push button"), option, 4))
                continue;
            pressKeys(QStringLiteral("Return"));
            done = RealAppRig::waitUntil(answered, 8s);
        }
        QVERIFY2(done, qPrintable(report()));
    }
};

VORLIX_TEST_MAIN_CORE(KeyboardOnlyTest)
#include "KeyboardOnlyTest.moc"
