#include "AccessibilityDesktop.h"
#include "AccessibleReader.h"
#include "RealAppRig.h"
#include "support/EnvironmentSkip.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <QDir>
#include <QProcess>
#include <QImage>
#include <QStandardPaths>
#include <QTest>

using namespace std::chrono_literals;

// The built app used with the keyboard alone (keys typed on the X server),
// read over the accessibility bus: from launch every surface comes by its
// shortcut, also from inside the terminal, its title a heading; the terminal
// is left by its key;
// Tab reaches the rail's status panel button, Return opens the panel and
// Escape closes it with the keyboard back on the button; the panel's rows
// draw a focus ring and act on Return, the relay row's menu included; a
// page opened by its shortcut takes the keyboard; Settings' tabs and accent
// swatches act on Return and read as chosen; disabled controls read as
// disabled; the sidebar keeps the keyboard on a group header pressed with
// Return and Tab follows the rows on screen; the awaiting card is an alert
// holding its question and is answered with Tab and Return and the answer
// reaches the agent — or, after a key was typed into the pane, says why not
// and sends nothing; every dialog takes the keyboard as it opens.
class KeyboardOnlyTest : public QObject {
    Q_OBJECT

    struct Session {
        AccessibilityDesktop desktop{TempHome::current()->path(QStringLiteral("logs"))};
        RealAppRig rig;
        std::optional<AccessibleReader> reader;
        AccessibleReader::Node window;
        // In the roster's order (groups sorted by title): the agent, then a
        // shell, then an agent a key is typed to before its answer.
        QString agent, shell, typed;
        // A team made with the tool, for the dialogs of its card.
        QString team;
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
        QVERIFY2(m_session->desktop.pressKeys(m_session->rig.appPid(), keys), "the app shows no window");
    }

    // A page's panel reached over the accessibility bus. The bound is sized for a
    // busy two-core machine, where a terminal page being attached can hold up
    // the app's answers to a whole walk of the tree for seconds.
    bool pageShows(const QString &title)
    {
        return reader().waitFor(m_session->window, QStringLiteral("panel"), title, 30s).has_value();
    }

    // Presses a page's keys and waits for the page to show.
    bool openPage(const QString &keys, const QString &title)
    {
        pressKeys(keys);
        return pageShows(title);
    }

    bool focused(const QString &role, const QString &name)
    {
        const auto node = reader().find(m_session->window, role, name);
        return node && reader().has(*node, AccessibleReader::State::Focused);
    }

    // The control of the window (not the terminal's page) that has the
    // keyboard, if the bus shows one.
    std::optional<AccessibleReader::Node> focusedControl() { return reader().focusedControl(m_session->window); }

    // Presses Tab until the focused control is one `match` holds for.
    std::optional<AccessibleReader::Node> tabUntil(const std::function<bool(const AccessibleReader::Node &)> &match,
                                                   int presses)
    {
        for (int i = 0; i <= presses; ++i) {
            std::optional<AccessibleReader::Node> found;
            if (RealAppRig::waitUntil(
                    [&] {
                        found = focusedControl();
                        return found && match(*found);
                    },
                    300ms))
                return found;
            if (i < presses)
                pressKeys(QStringLiteral("Tab"));
        }
        return std::nullopt;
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

    // Opens the status panel from the rail's button by keyboard, on the Devices page.
    bool openStatusPanel()
    {
        if (!openPage(QStringLiteral("ctrl+shift+6"), QStringLiteral("Devices"))
            || !tabTo(QStringLiteral("push button"), QStringLiteral("Status Panel"), 120))
            return false;
        pressKeys(QStringLiteral("Return"));
        return reader().waitFor(m_session->window, QStringLiteral("push button"), QStringLiteral("Pair with Code…"), 20s).has_value();
    }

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

    // The Live Terminal on the pane picked by `keys`, its card offering
    // `option`, its terminal holding the keyboard.
    void openAwaitingPane(const QString &keys, const QString &paneId, const QString &option)
    {
        QVERIFY2(openPage(QStringLiteral("ctrl+shift+0"), QStringLiteral("Live Terminal")), qPrintable(report()));
        QVERIFY2(pickPane(keys, paneId), qPrintable(report()));
        QVERIFY2(reader().waitFor(m_session->window, QStringLiteral("push button"), option, 30s), qPrintable(report()));
        QVERIFY2(RealAppRig::waitUntil([&] { return terminalHasKeyboard(); }, 20s), qPrintable(report()));
    }

    // The leave key, Tab to the card's `option` and Return, until `done`
    // holds within `bound` (the terminal, still attaching, may take the
    // keyboard back: the keys are pressed again then).
    bool answerByKeyboard(const QString &option, const std::function<bool()> &done, std::chrono::milliseconds bound)
    {
        for (int attempt = 0; attempt < 4; ++attempt) {
            pressKeys(QStringLiteral("ctrl+shift+Tab"));
            if (!tabTo(QStringLiteral("push button"), option, 4))
                continue;
            pressKeys(QStringLiteral("Return"));
            if (RealAppRig::waitUntil(done, bound))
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
        s.typed = s.rig.newSession(QStringLiteral("typed"),
                             {QStringLiteral("/bin/sh"), stub, QStringLiteral("--id"), QStringLiteral("keys-2"),
                              QStringLiteral("--question"), QStringLiteral("Deploy now?"), QStringLiteral("--options"),
                              QStringLiteral(R"(["1: Deploy","2: Wait"])")});
        QVERIFY2(s.agent.startsWith('%') && s.shell.startsWith('%') && s.typed.startsWith('%'), qPrintable(s.rig.report()));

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
        QVERIFY2(openPage(QStringLiteral("ctrl+shift+1"), QStringLiteral("Agent Team")), qPrintable(report()));
        QVERIFY2(openPage(QStringLiteral("ctrl+shift+0"), QStringLiteral("Live Terminal")), qPrintable(report()));
        // Picked again, the shell's terminal is made anew and takes the keyboard.
        QVERIFY2(pickPane(QStringLiteral("ctrl+alt+1"), s.agent), qPrintable(report()));
        QVERIFY2(pickPane(QStringLiteral("ctrl+alt+2"), s.shell), qPrintable(report()));
        QVERIFY2(RealAppRig::waitUntil([&] { return terminalHasKeyboard(); }, 20s), qPrintable(report()));
        // Left, the keyboard is on a control of the window (a terminal still
        // attaching may take it back once: the key is pressed again then).
        const auto focusedOutside = [&] { return focusedControl().has_value(); };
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
        QVERIFY2(openPage(QStringLiteral("ctrl+shift+0"), QStringLiteral("Live Terminal")), qPrintable(report()));
        QVERIFY2(openPage(keys, page), qPrintable(report()));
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
        QVERIFY2(openPage(QStringLiteral("ctrl+shift+6"), QStringLiteral("Devices")), qPrintable(report()));
        const QString button = QStringLiteral("Status Panel");
        QVERIFY2(tabTo(QStringLiteral("push button"), button, 120), qPrintable(report()));
        pressKeys(QStringLiteral("Return"));
        QVERIFY2(reader().waitFor(m_session->window, QStringLiteral("label"), QStringLiteral("PID %1").arg(*pid), 20s),
                 qPrintable(report()));
        // The panel's first opening in a home brings the setup guidance up
        // behind it a moment later; closed before that, the guidance page
        // would take the keyboard as it loads.
        QVERIFY2(pageShows(QStringLiteral("Get this computer ready")), qPrintable(report()));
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
        const QString option = QStringLiteral("Merge it");
        openAwaitingPane(QStringLiteral("ctrl+alt+1"), s.agent, option);
        if (QTest::currentTestFailed())
            return;
        const auto answered = [&] {
            const QString screen = tmux({QStringLiteral("capture-pane"), QStringLiteral("-p"), QStringLiteral("-t"), s.agent});
            return screen.contains(QStringLiteral("answer: 1"));
        };
        QVERIFY2(answerByKeyboard(option, answered, 8s), qPrintable(report()));
    }

    // The awaiting card to a screen reader: an alert named by its heading and
    // question, the heading and each option's question in the tree, and the
    // waiting pane's row saying so.
    void theAwaitingCardIsAnAlert()
    {
        Session &s = *m_session;
        QVERIFY2(openPage(QStringLiteral("ctrl+shift+0"), QStringLiteral("Live Terminal")), qPrintable(report()));
        QVERIFY2(pickPane(QStringLiteral("ctrl+alt+3"), s.typed), qPrintable(report()));
        const QString question = QStringLiteral("Deploy now?");
        const auto alert = [&] {
            return reader().findAll(s.window, [&](const AccessibleReader::Node &node) {
                return reader().role(node) == QLatin1String("alert message") && reader().name(node).contains(question);
            });
        };
        QVERIFY2(RealAppRig::waitUntil([&] { return !alert().isEmpty(); }, 30s), qPrintable(report()));
        QVERIFY2(reader().find(alert().constFirst(), QStringLiteral("heading"), QStringLiteral("APPROVAL NEEDED")),
                 qPrintable(report()));
        const auto option = reader().find(s.window, QStringLiteral("push button"), QStringLiteral("Deploy"));
        QVERIFY2(option && reader().description(*option) == question, qPrintable(report()));
        const auto list = reader().find(s.window, QStringLiteral("list"), QStringLiteral("Panes"));
        QVERIFY(list);
        QVERIFY2(RealAppRig::waitUntil(
                     [&] {
                         const auto row = reader().paneRow(*list, s.typed);
                         return row && reader().name(*row).endsWith(QLatin1String(", Waiting on you"));
                     },
                     15s),
                 qPrintable(report()));
        // The terminal's readable rows hold the agent's words, not its marker.
        const auto terminalRowsHolding = [&](const QString &part) {
            QList<AccessibleReader::Node> found;
            for (const AccessibleReader::Node &page : reader().findAll(s.window, [&](const AccessibleReader::Node &node) {
                     return reader().role(node) == QLatin1String("web document");
                 })) {
                found += reader().findAll(page, [&](const AccessibleReader::Node &node) {
                    return reader().name(node).contains(part) || reader().text(node).contains(part);
                });
            }
            return found;
        };
        QVERIFY2(RealAppRig::waitUntil([&] { return !terminalRowsHolding(QStringLiteral("Planned 3 edits.")).isEmpty(); }, 30s),
                 qPrintable(report()));
        QVERIFY2(terminalRowsHolding(QStringLiteral("LANTERN-AWAITING")).isEmpty(), qPrintable(report()));
    }

    // A key typed into the waiting agent's pane first (Tab, a keyboard
    // user's first try to leave it) holds its menu back: the card's answer
    // by keyboard does not end the wait, and the card says why and sends nothing.
    void anAnswerAfterAKeyInThePaneSaysWhyNot()
    {
        Session &s = *m_session;
        const QString option = QStringLiteral("Deploy");
        openAwaitingPane(QStringLiteral("ctrl+alt+3"), s.typed, option);
        if (QTest::currentTestFailed())
            return;
        // The Tab reaches the agent (its echo moves the cursor off the line's
        // start); a terminal still attaching may miss it, so it is pressed again.
        const auto typedInPane = [&] {
            return tmux({QStringLiteral("display-message"), QStringLiteral("-p"), QStringLiteral("-t"), s.typed,
                         QStringLiteral("#{cursor_x}")})
                       .trimmed()
                       .toInt()
                > 0;
        };
        bool typed = false;
        for (int attempt = 0; attempt < 5 && !typed; ++attempt) {
            pressKeys(QStringLiteral("Tab"));
            typed = RealAppRig::waitUntil(typedInPane, 3s);
        }
        QVERIFY2(typed, qPrintable(report()));
        const QString why = QStringLiteral("The agent didn't take the answer: something typed in its terminal is in "
                                           "the way. Clear that line in the terminal (or finish it there), then "
                                           "answer again.");
        QVERIFY2(answerByKeyboard(option, [&] { return reader().showsText(s.window, why); }, 15s), qPrintable(report()));
        // The wait goes on, truthfully: the agent never took an answer, and
        // nothing was sent: no digit joined the line begun in the pane.
        const QString screen = tmux({QStringLiteral("capture-pane"), QStringLiteral("-p"), QStringLiteral("-t"), s.typed});
        QVERIFY2(!screen.contains(QStringLiteral("LANTERN-RESOLVED")), qPrintable(screen));
        const QString typedLine = screen.section(QStringLiteral("LANTERN-AWAITING"), 1).section(QLatin1Char('\n'), 1);
        QVERIFY2(!typedLine.contains(QLatin1Char('1')), qPrintable(screen));
        QVERIFY2(reader().find(s.window, QStringLiteral("push button"), option), qPrintable(report()));
    }

    // Every dialog takes the keyboard as it opens, on its field or else on
    // its first button, however it was opened: the status panel's Pair with
    // Code and Custom Relay (from the relay row's menu), and a team card's
    // Rename (from its More menu) and Remove.
    void everyDialogTakesTheKeyboard_data()
    {
        QTest::addColumn<QString>("dialog");
        // The role and name of the control that takes the keyboard ("" any name).
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("name");
        QTest::newRow("Pair with Code") << "pair" << "text" << "";
        QTest::newRow("Custom Relay") << "relay" << "text" << "";
        QTest::newRow("Rename team") << "rename" << "text" << "";
        QTest::newRow("Remove team") << "remove" << "push button" << "Cancel";
    }
    void everyDialogTakesTheKeyboard()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, role);
        QFETCH(QString, name);
        Session &s = *m_session;
        if (dialog == QLatin1String("pair") || dialog == QLatin1String("relay")) {
            QVERIFY2(openStatusPanel(), qPrintable(report()));
            if (dialog == QLatin1String("pair")) {
                QVERIFY2(tabTo(QStringLiteral("push button"), QStringLiteral("Pair with Code…"), 40), qPrintable(report()));
                pressKeys(QStringLiteral("Return"));
            } else {
                QVERIFY2(tabUntil([&](const AccessibleReader::Node &node) {
                    return reader().description(node).contains(QLatin1String("relay-section-readonly"));
                }, 40), qPrintable(report()));
                pressKeys(QStringLiteral("Return"));
                QVERIFY2(reader().waitFor(s.window, QStringLiteral("menu item"), QStringLiteral("Custom Relay…"), 10s),
                         qPrintable(report()));
                pressKeys(QStringLiteral("Down"));
                pressKeys(QStringLiteral("Return"));
            }
        } else {
            if (s.team.isEmpty()) {
                s.team = tool({QStringLiteral("crew"), QStringLiteral("create"), QStringLiteral("--project"), QStringLiteral("Ledger"),
                               QStringLiteral("--size"), QStringLiteral("1"), QStringLiteral("--model"), QStringLiteral("sonnet")})
                             .section(QLatin1Char(' '), 2, 2);
            }
            QVERIFY2(!s.team.isEmpty(), qPrintable(report()));
            QVERIFY2(openPage(QStringLiteral("ctrl+shift+1"), QStringLiteral("Agent Team")), qPrintable(report()));
            if (dialog == QLatin1String("rename")) {
                const auto more = reader().waitFor(s.window, QStringLiteral("push button"), QStringLiteral("More"), 30s);
                QVERIFY2(more && reader().press(*more), qPrintable(report()));
                const auto rename = reader().waitFor(s.window, QStringLiteral("menu item"), QStringLiteral("Rename team"), 10s);
                QVERIFY2(rename && reader().press(*rename), qPrintable(report()));
            } else {
                std::optional<AccessibleReader::Node> remove;
                QVERIFY2(RealAppRig::waitUntil([&] {
                    return (remove = reader().findByIdentifier(s.window, QStringLiteral("crew-remove-") + s.team)).has_value();
                }, 30s), qPrintable(report()));
                QVERIFY2(reader().press(*remove), qPrintable(report()));
            }
        }
        std::optional<AccessibleReader::Node> focused;
        QVERIFY2(RealAppRig::waitUntil(
                     [&] {
                         focused = focusedControl();
                         return focused && reader().role(*focused) == role && (name.isEmpty() || reader().name(*focused) == name);
                     },
                     10s),
                 qPrintable((focused ? reader().describe(*focused) : QStringLiteral("nothing focused")) + QLatin1Char('\n') + report()));
        // The dialog's Cancel closes it.
        const auto cancel = reader().find(s.window, QStringLiteral("push button"), QStringLiteral("Cancel"));
        QVERIFY2(cancel && reader().press(*cancel), qPrintable(report()));
        QVERIFY2(RealAppRig::waitUntil([&] { return !reader().find(s.window, QStringLiteral("push button"), QStringLiteral("Cancel")); }, 10s),
                 qPrintable(report()));
        pressKeys(QStringLiteral("Escape"));
    }

    // A page opened by its shortcut takes the keyboard: the next Tab is on
    // one of its controls, not on the rail.
    void aPageTakesTheKeyboard_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("page");
        QTest::newRow("Devices") << "ctrl+shift+6" << "Devices";
        QTest::newRow("Settings") << "ctrl+shift+comma" << "Settings";
        QTest::newRow("Local Servers") << "ctrl+shift+4" << "Local Servers";
    }
    void aPageTakesTheKeyboard()
    {
        QFETCH(QString, keys);
        QFETCH(QString, page);
        QVERIFY2(openPage(QStringLiteral("ctrl+shift+0"), QStringLiteral("Live Terminal")), qPrintable(report()));
        QVERIFY2(openPage(keys, page), qPrintable(report()));
        const auto pane = reader().find(m_session->window, QStringLiteral("panel"), page);
        QVERIFY(pane);
        QVERIFY2(RealAppRig::waitUntil(
                     [&] {
                         const auto focused = focusedControl();
                         return focused && reader().holds(*pane, *focused);
                     },
                     10s),
                 qPrintable(report()));
        pressKeys(QStringLiteral("Tab"));
        std::optional<AccessibleReader::Node> next;
        QVERIFY2(RealAppRig::waitUntil(
                     [&] {
                         next = focusedControl();
                         return next && *next != *pane && reader().holds(*pane, *next);
                     },
                     10s),
                 qPrintable(report()));
    }

    // Controls that cannot act read as disabled: Local Servers' Add while no
    // port is typed.
    void disabledControlsReadAsDisabled()
    {
        QVERIFY2(openPage(QStringLiteral("ctrl+shift+4"), QStringLiteral("Local Servers")), qPrintable(report()));
        const auto add = reader().findByIdentifier(m_session->window, QStringLiteral("local-servers-add-button"));
        QVERIFY2(add, qPrintable(report()));
        QVERIFY2(!reader().has(*add, AccessibleReader::State::Enabled), qPrintable(report()));
        QVERIFY2(!reader().has(*add, AccessibleReader::State::Sensitive), qPrintable(report()));
    }

    // Settings' tabs (page tabs) and accent swatches (radio buttons): Tab
    // reaches one not chosen, Return chooses it, and it reads as chosen; the
    // theme modes are radio buttons named by their words alone, one chosen;
    // the terminal's choices are named groups.
    void settingsChoicesByReturn()
    {
        Session &s = *m_session;
        QVERIFY2(openPage(QStringLiteral("ctrl+shift+comma"), QStringLiteral("Settings")), qPrintable(report()));
        const auto tabs = reader().waitFor(s.window, QStringLiteral("page tab list"), QStringLiteral("Settings"), 10s);
        QVERIFY2(tabs, qPrintable(report()));
        const QString storage = QStringLiteral("Storage");
        QVERIFY2(tabTo(QStringLiteral("page tab"), storage, 30), qPrintable(report()));
        pressKeys(QStringLiteral("Return"));
        QVERIFY2(RealAppRig::waitUntil(
                     [&] {
                         const auto tab = reader().find(*tabs, QStringLiteral("page tab"), storage);
                         return tab && reader().has(*tab, AccessibleReader::State::Checked)
                             && reader().has(*tab, AccessibleReader::State::Selected);
                     },
                     10s),
                 qPrintable(report()));

        const QString general = QStringLiteral("General");
        QVERIFY2(reader().openTab(s.window, QStringLiteral("Settings"), general, 10s), qPrintable(report()));
        const auto swatchNamed = [&](const QString &name) -> std::optional<AccessibleReader::Node> {
            const QList<AccessibleReader::Node> found = reader().findAll(s.window, [&](const AccessibleReader::Node &node) {
                return reader().role(node) == QLatin1String("radio button") && reader().name(node) == name;
            });
            return found.isEmpty() ? std::nullopt : std::optional(found.constFirst());
        };
        QString target;
        for (const char *name : {"Coral", "Indigo"}) {
            const auto swatch = swatchNamed(QString::fromLatin1(name));
            QVERIFY2(swatch, qPrintable(report()));
            if (!reader().has(*swatch, AccessibleReader::State::Checked)) {
                target = QString::fromLatin1(name);
                break;
            }
        }
        QVERIFY(!target.isEmpty());
        const auto modes = reader().find(s.window, QStringLiteral("panel"), QStringLiteral("Theme mode"));
        QVERIFY2(modes, qPrintable(report()));
        QStringList modeNames;
        int chosenModes = 0;
        for (const AccessibleReader::Node &mode : reader().children(*modes)) {
            QCOMPARE(reader().role(mode), QStringLiteral("radio button"));
            modeNames << reader().name(mode);
            chosenModes += reader().has(mode, AccessibleReader::State::Checked);
        }
        QCOMPARE(modeNames, QStringList({QStringLiteral("System"), QStringLiteral("Light"), QStringLiteral("Dark")}));
        QCOMPARE(chosenModes, 1);
        QVERIFY2(tabUntil([&](const AccessibleReader::Node &node) { return reader().name(node) == target; }, 60),
                 qPrintable(report()));
        pressKeys(QStringLiteral("Return"));
        QVERIFY2(RealAppRig::waitUntil(
                     [&] {
                         const auto swatch = swatchNamed(target);
                         return swatch && reader().has(*swatch, AccessibleReader::State::Checked);
                     },
                     10s),
                 qPrintable(report()));

        // Further down, the terminal's choices are groups named by what they
        // choose (the bus shows a group once Tab has scrolled it into sight).
        for (const char *group : {"Terminal history limit", "Held-key repeat speed"}) {
            const QString name = QString::fromLatin1(group);
            QVERIFY2(tabUntil([&](const AccessibleReader::Node &) {
                         return reader().find(s.window, QStringLiteral("panel"), name).has_value();
                     }, 60),
                     qPrintable(name + QLatin1Char('\n') + report()));
        }
    }

    // The sidebar: Return on the second group's header opens it and the
    // keyboard stays on that header; Tab then reaches the rows under it, in
    // the order they show.
    void theSidebarKeepsTheKeyboard()
    {
        Session &s = *m_session;
        QVERIFY2(openPage(QStringLiteral("ctrl+shift+0"), QStringLiteral("Live Terminal")), qPrintable(report()));
        QVERIFY2(pickPane(QStringLiteral("ctrl+alt+1"), s.agent), qPrintable(report()));
        const auto list = reader().find(s.window, QStringLiteral("list"), QStringLiteral("Panes"));
        QVERIFY(list);
        const auto isShellHeader = [&](const AccessibleReader::Node &node) {
            return reader().role(node) == QLatin1String("push button") && reader().name(node).startsWith(QLatin1String("shell,"));
        };
        // Out of the terminal, then on to the shell's header.
        QVERIFY2(RealAppRig::waitUntil([&] { return terminalHasKeyboard(); }, 20s), qPrintable(report()));
        bool left = false;
        for (int attempt = 0; attempt < 5 && !left; ++attempt) {
            pressKeys(QStringLiteral("ctrl+shift+Tab"));
            left = RealAppRig::waitUntil([&] { return focusedControl().has_value(); }, 3s);
        }
        QVERIFY2(left, qPrintable(report()));
        QVERIFY2(tabUntil(isShellHeader, 80), qPrintable(report()));
        pressKeys(QStringLiteral("Return"));
        QVERIFY2(RealAppRig::waitUntil([&] { return reader().paneRow(*list, s.shell).has_value(); }, 10s),
                 qPrintable(report()));
        QVERIFY2(RealAppRig::waitUntil(
                     [&] {
                         const auto focused = focusedControl();
                         return focused && isShellHeader(*focused) && reader().name(*focused).contains(QLatin1String("expanded"));
                     },
                     10s),
                 qPrintable(report()));
        pressKeys(QStringLiteral("Tab"));
        QVERIFY2(RealAppRig::waitUntil(
                     [&] {
                         const auto row = reader().paneRow(*list, s.shell);
                         return row && reader().has(*row, AccessibleReader::State::Focused);
                     },
                     10s),
                 qPrintable(report()));
        pressKeys(QStringLiteral("shift+Tab"));
        QVERIFY2(RealAppRig::waitUntil(
                     [&] {
                         const auto focused = focusedControl();
                         return focused && isShellHeader(*focused);
                     },
                     10s),
                 qPrintable(report()));
    }

    // The status panel by keyboard: a row Tab reaches draws a focus ring (a
    // screen crop differs from its look unfocused) and Return acts on it;
    // the relay row's menu opens from the keyboard and its custom relay entry
    // takes Return.
    void thePanelRowsByKeyboard()
    {
        Session &s = *m_session;
        QVERIFY2(openPage(QStringLiteral("ctrl+shift+6"), QStringLiteral("Devices")), qPrintable(report()));
        QVERIFY2(tabTo(QStringLiteral("push button"), QStringLiteral("Status Panel"), 120), qPrintable(report()));
        pressKeys(QStringLiteral("Return"));
        const QString pair = QStringLiteral("Pair with Code…");
        const auto row = reader().waitFor(s.window, QStringLiteral("push button"), pair, 20s);
        QVERIFY2(row, qPrintable(report()));
        const std::optional<QRect> place = reader().extents(*row);
        QVERIFY2(place && !place->isEmpty(), qPrintable(report()));
        const QImage unfocused = s.desktop.grab(*place);
        QVERIFY2(!unfocused.isNull(), "the screen could not be read");
        QVERIFY2(tabTo(QStringLiteral("push button"), pair, 40), qPrintable(report()));
        QImage focusedLook;
        QVERIFY2(RealAppRig::waitUntil(
                     [&] {
                         focusedLook = s.desktop.grab(*place);
                         return !focusedLook.isNull() && focusedLook != unfocused;
                     },
                     5s),
                 "the focused row looks as it does unfocused");
        focusedLook.save(qEnvironmentVariable("VORLIX_TEST_OUTPUT_DIR", QDir::tempPath())
                         + QStringLiteral("/keyboard-only-panel-row-focused.png"));
        pressKeys(QStringLiteral("Return"));
        const auto cancel = reader().waitFor(s.window, QStringLiteral("push button"), QStringLiteral("Cancel"), 10s);
        QVERIFY2(cancel && reader().find(s.window, QStringLiteral("push button"), QStringLiteral("Pair")), qPrintable(report()));
        QVERIFY(reader().press(*cancel));
        QVERIFY2(RealAppRig::waitUntil([&] { return !reader().find(s.window, QStringLiteral("push button"), QStringLiteral("Pair")); }, 10s),
                 qPrintable(report()));

        // The relay row and its menu.
        const auto isRelayRow = [&](const AccessibleReader::Node &node) {
            return reader().description(node).contains(QLatin1String("relay-section-readonly"));
        };
        // The dialog may have closed the panel: opened again from its button.
        if (!RealAppRig::waitUntil([&] { return reader().find(s.window, QStringLiteral("push button"), pair).has_value(); }, 2s)) {
            QVERIFY2(tabTo(QStringLiteral("push button"), QStringLiteral("Status Panel"), 120), qPrintable(report()));
            pressKeys(QStringLiteral("Return"));
            QVERIFY2(reader().waitFor(s.window, QStringLiteral("push button"), pair, 20s), qPrintable(report()));
        }
        QVERIFY2(tabUntil(isRelayRow, 40), qPrintable(report()));
        pressKeys(QStringLiteral("Return"));
        QVERIFY2(reader().waitFor(s.window, QStringLiteral("menu item"), QStringLiteral("Custom Relay…"), 10s),
                 qPrintable(report()));
        pressKeys(QStringLiteral("Down"));
        pressKeys(QStringLiteral("Return"));
        const auto relayCancel = reader().waitFor(s.window, QStringLiteral("push button"), QStringLiteral("Cancel"), 10s);
        QVERIFY2(relayCancel && reader().showsText(s.window, QStringLiteral("Custom Relay URL")), qPrintable(report()));
        QVERIFY(reader().press(*relayCancel));
        pressKeys(QStringLiteral("Escape"));
    }
};

VORLIX_TEST_MAIN_CORE(KeyboardOnlyTest)
#include "KeyboardOnlyTest.moc"
