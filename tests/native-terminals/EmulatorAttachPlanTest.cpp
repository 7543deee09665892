/*
 * Checks, without running tmux, what an attach plan turns into: command lines, client arguments
 * and decisions are compared with literal expectations. Two helpers build one plan in its two
 * modes, so the expected strings revolve around session vorlix-view-77-1, window @4 and pane %9.
 * Table-driven tests pair a _data slot with a slot that fetches the columns by name, so both must
 * agree on names and types. The sweep, cascade and environment checks call static functions of the
 * panel manager, so no manager object is built.
 */
#include <NativeTerminals/EmulatorAttachPlan.h>
#include <NativeTerminals/EmulatorError.h>
#include <NativeTerminals/TerminalEmulatorPanelManager.h>

#include "support/CommandText.h"
#include "support/TestMain.h"

namespace {

using Action = EmulatorAttachPlan::PinGuardAction;

// The name carries process id 77 and counter 1, which is why staleSweep passes 77 as the id of the
// running process. No sizes or earlier active pane are filled in, because the teardown expected
// for this mode is a single kill-session.
EmulatorAttachPlan ownedPlan()
{
    EmulatorAttachPlan plan;
    plan.viewerSession = QStringLiteral("vorlix-view-77-1");
    plan.targetWindowId = QStringLiteral("@4");
    plan.targetPaneId = QStringLiteral("%9");
    plan.mode = EmulatorAttachMode::ownedShell;
    return plan;
}

// Adds to the base plan what was noted about the window before attaching. An empty size means the
// window had no window-size option of its own; an empty active means the pane to go back to is
// unknown.
EmulatorAttachPlan protectedPlan(std::optional<QString> size, std::optional<QString> active)
{
    EmulatorAttachPlan plan = ownedPlan();
    plan.mode = EmulatorAttachMode::protectedAgent;
    plan.priorWindowSize = std::move(size);
    plan.windowWidth = 120;
    plan.windowHeight = 40;
    plan.priorActivePaneId = std::move(active);
    return plan;
}

} // namespace

// Test columns need a registered metatype, and Qt has none for these two. The macro specialises a
// template at global scope, so both lines must stay outside the anonymous namespace.
Q_DECLARE_METATYPE(EmulatorAttachPlan::PinGuardAction)
Q_DECLARE_METATYPE(std::optional<QString>)

class EmulatorAttachPlanTest : public QObject {
    Q_OBJECT

private slots:
    void ownedShellPlan()
    {
        const EmulatorAttachPlan plan = ownedPlan();
        QVERIFY(plan.preAttachSizeGuard().isEmpty());
        // The = makes tmux match the session name exactly. Without it a name may also match as a
        // prefix, and vorlix-view-77-1 is a prefix of vorlix-view-77-12.
        QCOMPARE(plan.attachArgs(), QStringList({"attach-session", "-t", "=vorlix-view-77-1"}));
        QCOMPARE(commandLines(plan.teardownCommands()), QStringLiteral("kill-session -t =vorlix-view-77-1"));
        // Order matters: the target window is linked before the initial one is killed, since a
        // session ends with its last window. The <initial-window> mark takes the place of the id
        // that new-session prints, known only at run time.
        QCOMPARE(commandLines(plan.viewerSessionSetup()), QStringLiteral("new-session -d -P -F #{window_id} -s vorlix-view-77-1\n"
                                                                    "set-option -t =vorlix-view-77-1: status off\n"
                                                                    "set-option -t =vorlix-view-77-1: mouse off\n"
                                                                    "link-window -s @4 -t =vorlix-view-77-1:99\n"
                                                                    "kill-window -t <initial-window>\n"
                                                                    "select-pane -t %9"));
    }

    void protectedTeardown_data()
    {
        QTest::addColumn<std::optional<QString>>("size");
        QTest::addColumn<std::optional<QString>>("active");
        QTest::addColumn<QString>("teardown");
        // The window-size lines in the rows follow this resize because resize-window itself
        // switches the window's option to manual; restoring the option first would be undone.
        const QString head = QStringLiteral("kill-session -t =vorlix-view-77-1\nresize-window -t @4 -x 120 -y 40\n");
        QTest::newRow("own size, other active pane")
            << std::optional<QString>(QStringLiteral("latest")) << std::optional<QString>(QStringLiteral("%2"))
            << head + QStringLiteral("set-option -w -t @4 window-size latest\nselect-pane -t %2");
        // Unsetting with -u, rather than writing some value, lets the window inherit the global
        // setting again.
        QTest::newRow("no own size: the option is unset")
            << std::optional<QString>() << std::optional<QString>(QStringLiteral("%2"))
            << head + QStringLiteral("set-option -w -u -t @4 window-size\nselect-pane -t %2");
        // Pane %9 is the plan's own target and already active, so no select-pane follows.
        QTest::newRow("target was the active pane")
            << std::optional<QString>() << std::optional<QString>(QStringLiteral("%9"))
            << head + QStringLiteral("set-option -w -u -t @4 window-size");
        QTest::newRow("active pane unknown")
            << std::optional<QString>(QStringLiteral("smallest")) << std::optional<QString>()
            << head + QStringLiteral("set-option -w -t @4 window-size smallest");
    }
    void protectedTeardown()
    {
        QFETCH(std::optional<QString>, size);
        QFETCH(std::optional<QString>, active);
        QFETCH(QString, teardown);
        const EmulatorAttachPlan plan = protectedPlan(size, active);
        QCOMPARE(commandLines(plan.teardownCommands()), teardown);
        QCOMPARE(commandLines(plan.preAttachSizeGuard()), QStringLiteral("resize-window -t @4 -x 120 -y 40"));
        // The ignore-size flag keeps this client out of tmux's window size calculation, so a small
        // panel does not shrink the window for others.
        QCOMPARE(plan.attachArgs(), QStringList({"attach-session", "-t", "=vorlix-view-77-1", "-f", "ignore-size"}));
    }

    void pinGuard_data()
    {
        QTest::addColumn<QString>("clients");
        QTest::addColumn<std::optional<QString>>("known");
        QTest::addColumn<Action>("action");
        const std::optional<QString> none;
        const std::optional<QString> tty(QStringLiteral("/dev/pts/7"));
        const QString viewer = QStringLiteral("vorlix-view-77-1");
        QTest::newRow("empty, nothing known") << QString() << none << Action::steady();
        // With a known device an empty listing means the client has ended; with none known, as in
        // the row above, it may simply not have attached yet.
        QTest::newRow("empty, known client gone") << QString() << tty << Action::clientGone();
        QTest::newRow("learns the viewer's client")
            << QStringLiteral("/dev/pts/3 main\n/dev/pts/7 vorlix-view-77-1\n") << none << Action::learnTTY(*tty);
        QTest::newRow("leading spaces skipped")
            << QStringLiteral("   /dev/pts/7 vorlix-view-77-1") << none << Action::learnTTY(*tty);
        QTest::newRow("no client of the viewer yet") << QStringLiteral("/dev/pts/3 main") << none << Action::steady();
        QTest::newRow("still in place") << QStringLiteral("/dev/pts/7 vorlix-view-77-1") << tty << Action::steady();
        // The device was learned earlier and now shows another session, so the answer is a
        // switch-client naming that device and the exact viewer session.
        QTest::newRow("moved away: snap back")
            << QStringLiteral("/dev/pts/7 my work session") << tty
            << Action::snapBack({QStringLiteral("switch-client"), QStringLiteral("-c"), *tty, QStringLiteral("-t"), u'=' + viewer});
        // Neither line names a session, one lacking the space and the other having nothing after
        // it, so device 7 counts as absent.
        QTest::newRow("device without a session is ignored")
            << QStringLiteral("/dev/pts/7\n/dev/pts/7 \n") << tty << Action::clientGone();
        // Everything after the first space is the session name. Here that is "vorlix-view-77-1 x",
        // a different session, so device 9 is not learned.
        QTest::newRow("session name with spaces is whole")
            << QStringLiteral("/dev/pts/9 vorlix-view-77-1 x") << none << Action::steady();
    }
    void pinGuard()
    {
        QFETCH(QString, clients);
        QFETCH(std::optional<QString>, known);
        QFETCH(Action, action);
        QCOMPARE(ownedPlan().pinGuardAction(clients, known), action);
    }

    void staleSweep_data()
    {
        // Each listing line holds the number of attached clients, a space and the session name.
        QTest::addColumn<QString>("listing");
        QTest::addColumn<QStringList>("victims");
        QTest::newRow("other run without clients") << QStringLiteral("0 vorlix-view-12-3") << QStringList{"vorlix-view-12-3"};
        // The own prefix ends in a dash, so it covers counters 1 and 12 of process 77 but neither
        // 777 nor 7, as a later row shows.
        QTest::newRow("own run is never a victim") << QStringLiteral("0 vorlix-view-77-1\n0 vorlix-view-77-12") << QStringList{};
        QTest::newRow("a session with a client stays") << QStringLiteral("1 vorlix-view-12-3\n2 vorlix-view-13-1") << QStringList{};
        QTest::newRow("other tools' sessions stay") << QStringLiteral("0 vorlix\n0 work\n0 vorlix-viewer") << QStringList{};
        QTest::newRow("prefix of another pid is not ours")
            << QStringLiteral("0 vorlix-view-777-1\n0 vorlix-view-7-1") << QStringList{"vorlix-view-777-1", "vorlix-view-7-1"};
        // A leading space is tolerated, but the count must be written exactly 0: " 0
        // vorlix-view-3-1" is taken, while "00 vorlix-view-4-1" and "bad" are skipped.
        QTest::newRow("order kept, junk skipped")
            << QStringLiteral("\n0 vorlix-view-2-1\nbad\n 0 vorlix-view-3-1\n00 vorlix-view-4-1\n")
            << QStringList{"vorlix-view-2-1", "vorlix-view-3-1"};
    }
    void staleSweep()
    {
        QFETCH(QString, listing);
        QFETCH(QStringList, victims);
        QCOMPARE(TerminalEmulatorPanelManager::staleViewerSweepVictims(listing, EmulatorAttachPlan::ownPrefix(77)), victims);
    }

    void names()
    {
        QCOMPARE(EmulatorAttachPlan::viewerSessionName(4321, 1), QStringLiteral("vorlix-view-4321-1"));
        QCOMPARE(EmulatorAttachPlan::ownPrefix(4321), QStringLiteral("vorlix-view-4321-"));
    }

    // Panels open centred, each further one 26 points right and down (y grows downwards).
    void cascade()
    {
        const QRect screen(0, 0, 1000, 800);
        const QSize panel(760, 544);
        // Centring gives (1000-760)/2 = 120 and (800-544)/2 = 128. Index 2 adds 52 to both, and in
        // the last case the screen's origin is added too: 100+120+26 = 246 and 50+128+26 = 204.
        QCOMPARE(TerminalEmulatorPanelManager::cascadedTopLeft(screen, panel, 0), QPoint(120, 128));
        QCOMPARE(TerminalEmulatorPanelManager::cascadedTopLeft(screen, panel, 2), QPoint(172, 180));
        QCOMPARE(TerminalEmulatorPanelManager::cascadedTopLeft(QRect(100, 50, 1000, 800), panel, 1), QPoint(246, 204));
    }

    void clientEnvironment()
    {
        QProcessEnvironment app;
        app.insert(QStringLiteral("HOME"), QStringLiteral("/home/u"));
        app.insert(QStringLiteral("USER"), QStringLiteral("u"));
        // TMUX must not reach the client, because tmux refuses to attach from inside a session
        // when it is set.
        app.insert(QStringLiteral("TMUX"), QStringLiteral("/tmp/tmux-1/default,1,0"));
        app.insert(QStringLiteral("TMUX_PANE"), QStringLiteral("%1"));
        app.insert(QStringLiteral("NO_COLOR"), QStringLiteral("1"));
        app.insert(QStringLiteral("SECRET_TOKEN"), QStringLiteral("x"));
        // The result is a list in fixed order, not the order of insertion. LANG appears although
        // the input has none, and variables outside the expected five, such as SECRET_TOKEN, are
        // left behind.
        const QStringList env = TerminalEmulatorPanelManager::clientEnvironment(app);
        QCOMPARE(env, QStringList({"TERM=xterm-256color", "COLORTERM=truecolor", "LANG=en_US.UTF-8", "USER=u",
                                   "HOME=/home/u"}));
    }

    void errorTexts()
    {
        // The manager's failure messages embed this text after "attach ... failed: " or
        // "newTerminal failed: ", so a change of wording also breaks the expected log lines in the
        // manager's tests.
        QCOMPARE(EmulatorError::tmuxFailed({"display-message", "-p"}, 1, QStringLiteral("no such pane")).description(),
                 QStringLiteral("tmux display-message -p exited 1: no such pane"));
        QCOMPARE(EmulatorError::paneHasNoWindow(QStringLiteral("%3")).description(),
                 QStringLiteral("attach-info returned no session/window for pane %3"));
        QCOMPARE(QString::fromUtf8(EmulatorError::launchFailed(QStringLiteral("no tmux")).what()), QStringLiteral("no tmux"));
    }
};

VORLIX_TEST_MAIN_CORE(EmulatorAttachPlanTest)
#include "EmulatorAttachPlanTest.moc"
