#include "AccessibilityDesktop.h"
#include "AccessibleReader.h"
#include "RealAppRig.h"
#include "support/EnvironmentSkip.h"
#include "support/TempHome.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <QTest>

using namespace std::chrono_literals;

// The built app read through the accessibility bus as a screen reader reads
// it: the rail's buttons by name, pressed through their Press action, each
// surface's page (a pane named after it) and its text, the current surface
// checked, and no control without a name (the sign-in page's password field
// included); the status panel, opened from the main window, shows the daemon
// running with its pid. The class starts its own X server, buses, daemon and
// app (RealAppRig).
class AccessibleShellTest : public QObject {
    Q_OBJECT

    // The app started on its own desktop, and the reader of its tree.
    // The app ends (with the rig) before its desktop does.
    struct Session {
        AccessibilityDesktop desktop{TempHome::current()->path(QStringLiteral("logs"))};
        RealAppRig rig;
        std::optional<AccessibleReader> reader;
        AccessibleReader::Node root;
        AccessibleReader::Node window;
    };

    std::unique_ptr<Session> m_session;

    QString report() const
    {
        return m_session->rig.report()
            + RealAppRig::printedInFull(QStringLiteral("accessible tree"),
                                        m_session->reader ? m_session->reader->dump(m_session->window) : QString());
    }

    // Starts the daemon, then the app without a tray (so its main window
    // opens) on a desktop with the accessibility bus; false when that desktop
    // cannot be had here (the test is skipped then, with the reason).
    bool startApp(QString *why)
    {
        m_session = std::make_unique<Session>();
        if (!m_session->desktop.start(why))
            return false;
        RealAppRig &rig = m_session->rig;
        // Identifiers published as descriptions, as UI automation asks.
        rig.appEnvironment().insert(QStringLiteral("VORLIX_ACCESSIBILITY_IDENTIFIERS"), QStringLiteral("1"));
        m_session->desktop.applyTo(rig.appEnvironment());
        return true;
    }

    // Waits for the app's main window on the bus.
    bool findWindow()
    {
        Session &s = *m_session;
        if (!s.rig.startDaemon() || !s.rig.startApp())
            return false;
        s.reader.emplace(s.desktop.accessibilityBus());
        const std::optional<AccessibleReader::Node> root = s.reader->application(s.rig.appPid(), 30s);
        if (!root)
            return false;
        s.root = *root;
        const QList<AccessibleReader::Node> windows =
            s.reader->findAll(s.root, [&](const AccessibleReader::Node &node) { return s.reader->role(node) == QLatin1String("frame"); });
        if (windows.isEmpty())
            return false;
        s.window = windows.constFirst();
        return s.reader->waitFor(s.window, QStringLiteral("tool bar"), QStringLiteral("Surface launcher"), 20s).has_value();
    }

    AccessibleReader &reader() { return *m_session->reader; }

    QStringList unnamedLines()
    {
        QStringList lines;
        for (const AccessibleReader::Node &node : reader().unnamedControls(window()))
            lines << reader().describe(node);
        return lines;
    }

    bool m_firstScreenSignIn = false;
    QStringList m_firstScreenUnnamed;
    QString m_firstScreenSubmitIdentifier;
    const AccessibleReader::Node &window() const { return m_session->window; }

    std::optional<AccessibleReader::Node> railButton(const QString &name)
    {
        const auto rail = reader().find(window(), QStringLiteral("tool bar"), QStringLiteral("Surface launcher"));
        if (!rail)
            return std::nullopt;
        return reader().find(*rail, QStringLiteral("check box"), name);
    }

    // Waits until the Live Terminal surface shows in the window.
    bool waitForTerminalSurface(std::chrono::milliseconds bound)
    {
        return reader().waitFor(window(), QStringLiteral("panel"), QStringLiteral("Live Terminal"), bound).has_value();
    }

    // Waits until a label with this text shows in the window.
    bool waitForLabel(const QString &text, std::chrono::milliseconds bound)
    {
        return reader().waitFor(window(), QStringLiteral("label"), text, bound).has_value();
    }

private Q_SLOTS:
    // One app for the class (starting it is the expensive part); every test
    // begins on the Live Terminal.
    void initTestCase()
    {
        QString why;
        if (!startApp(&why))
            VORLIX_ENVIRONMENT_SKIP(QStringLiteral("no accessibility desktop here: ") + why);
        QVERIFY2(findWindow(), qPrintable(report()));
        // What the first launch shows, read before any test moves on.
        m_firstScreenSignIn = waitForLabel(QStringLiteral("Sign in to your account"), 20s);
        m_firstScreenUnnamed = unnamedLines();
        if (const auto submit = reader().find(window(), QStringLiteral("push button"), QStringLiteral("Sign In")))
            m_firstScreenSubmitIdentifier = reader().description(*submit);
    }

    void init()
    {
        const auto terminalButton = railButton(QStringLiteral("Live Terminal"));
        QVERIFY2(terminalButton, qPrintable(report()));
        QVERIFY(reader().press(*terminalButton));
        QVERIFY2(waitForTerminalSurface(20s), qPrintable(report()));
    }

    void cleanupTestCase() { m_session.reset(); }

    // The status panel, opened from the main window, shows the daemon
    // running with its pid, every control of it named.
    void statusPanelShowsTheRunningDaemon()
    {
        const std::optional<qint64> pid = m_session->rig.daemonPid();
        QVERIFY(pid);
        const auto open = reader().find(window(), QStringLiteral("push button"), QStringLiteral("Status Panel"));
        QVERIFY2(open, qPrintable(report()));
        QVERIFY(reader().press(*open));
        QVERIFY2(waitForLabel(QStringLiteral("PID %1").arg(*pid), 20s), qPrintable(report()));
        // One of the states of a running daemon (its readiness check may have ended by now).
        bool running = false;
        for (const char *label : {"Connected", "Active", "tmux is missing", "No coding agent found",
                                  "Ready: start an agent in tmux", "Couldn't check your agents"})
            running = running || reader().find(window(), QStringLiteral("label"), QString::fromUtf8(label));
        QVERIFY2(running, qPrintable(report()));
        const QStringList unnamed = unnamedLines();
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char('\n')) + report()));
        // The panel scrolls; its scroll bar is named too.
        const QList<AccessibleReader::Node> bars = reader().findAll(window(), [&](const AccessibleReader::Node &n) {
            return reader().role(n) == QLatin1String("scroll bar");
        });
        QVERIFY2(!bars.isEmpty(), qPrintable(report()));
        for (const AccessibleReader::Node &bar : bars)
            QVERIFY2(!reader().name(bar).trimmed().isEmpty(), qPrintable(reader().describe(bar)));
        QVERIFY(reader().press(*open));
    }

    // Pressing a surface's rail button shows that surface's page, marks the
    // button as the checked one, and hides the page it left, the Live
    // Terminal layer included.
    void railPressShowsEachSurface_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("pageText");
        QTest::newRow("Agent Team, its roster") << "Agent Team" << "Manage agent teams and groups on this computer.";
        QTest::newRow("Account Board, this computer's board") << "Account Board" << "No tasks yet";
        QTest::newRow("Inbox") << "Inbox" << "Inbox";
        QTest::newRow("Local Servers, its servers") << "Local Servers"
                                                    << "Development servers listening on your computers. Open one here directly, or on another computer through a relay tunnel.";
        QTest::newRow("Activity") << "Activity" << "Activity";
        QTest::newRow("Devices") << "Devices" << "Devices";
        QTest::newRow("Skills, the managed skills") << "Skills" << "Commands your AI coding agents can use in the terminal.";
        QTest::newRow("Settings, its general tab") << "Settings"
                                                   << "Appearance, agent routing, storage, launch at login, and more.";
        QTest::newRow("Get this computer ready") << "Get this computer ready" << "Get this computer ready";
    }

    void railPressShowsEachSurface()
    {
        QFETCH(QString, button);
        QFETCH(QString, pageText);
        const QString terminalTitle = QStringLiteral("Live Terminal");

        // The window opens on the Live Terminal, whose button is the checked one.
        QVERIFY2(waitForTerminalSurface(20s), qPrintable(report()));
        const auto terminalButton = railButton(terminalTitle);
        QVERIFY2(terminalButton, qPrintable(report()));
        // Its state reaches the reader after the page (a loaded machine shows the lag).
        const auto checked = [&](const AccessibleReader::Node &node) {
            return RealAppRig::waitUntil([&] { return reader().has(node, AccessibleReader::State::Checked); }, 10s);
        };
        QVERIFY2(checked(*terminalButton), qPrintable(report()));

        const auto target = railButton(button);
        QVERIFY2(target, qPrintable(report()));
        QVERIFY(!reader().has(*target, AccessibleReader::State::Checked));
        QVERIFY(reader().press(*target));

        // The page's text, or its title where the text is the title (a heading).
        QVERIFY2(RealAppRig::waitUntil(
                     [&] {
                         return reader().find(window(), QStringLiteral("label"), pageText)
                             || reader().find(window(), QStringLiteral("heading"), pageText);
                     },
                     15s),
                 qPrintable(report()));
        // The page itself is a pane named after its title.
        QVERIFY2(reader().find(window(), QStringLiteral("panel"), button), qPrintable(report()));
        QVERIFY2(checked(*target), qPrintable(report()));
        QVERIFY(!reader().has(*terminalButton, AccessibleReader::State::Checked));
        QVERIFY2(!reader().find(window(), QStringLiteral("panel"), terminalTitle), qPrintable(report()));

        // And back: the terminal's page shows again.
        QVERIFY(reader().press(*terminalButton));
        QVERIFY2(waitForTerminalSurface(15s), qPrintable(report()));
        QVERIFY2(checked(*terminalButton), qPrintable(report()));
    }

    // The local board names this computer as its account, under its identifier.
    void accountBoardNamesThisComputer()
    {
        const auto board = railButton(QStringLiteral("Account Board"));
        QVERIFY2(board, qPrintable(report()));
        QVERIFY(reader().press(*board));
        const auto identity = reader().waitFor(window(), QStringLiteral("label"), QStringLiteral("This computer"), 15s);
        QVERIFY2(identity, qPrintable(report()));
        QCOMPARE(reader().description(*identity), QStringLiteral("board-account-identity"));
    }

    // A first launch opens on the sign-in page, every control of it named and
    // its button under its identifier.
    void firstScreenNamesEveryControl()
    {
        QVERIFY2(m_firstScreenSignIn, qPrintable(report()));
        QVERIFY2(m_firstScreenUnnamed.isEmpty(), qPrintable(m_firstScreenUnnamed.join(QLatin1Char('\n'))));
        QCOMPARE(m_firstScreenSubmitIdentifier, QStringLiteral("signin-submit"));
    }

    // Every control a user can reach in the main window has a name, on every
    // surface.
    void mainWindowNamesEveryControl()
    {
        const auto rail = reader().find(window(), QStringLiteral("tool bar"), QStringLiteral("Surface launcher"));
        QVERIFY(rail);
        const QList<AccessibleReader::Node> buttons = reader().children(*rail);
        QVERIFY(buttons.size() >= 10);
        for (const AccessibleReader::Node &button : buttons) {
            if (!reader().has(button, AccessibleReader::State::Showing))
                continue;
            QVERIFY(reader().press(button));
            TestWait::run(300);
            const QStringList unnamed = unnamedLines();
            QVERIFY2(unnamed.isEmpty(), qPrintable(reader().name(button) + QStringLiteral(": ")
                                                   + unnamed.join(QLatin1Char('\n')) + report()));
        }
    }
};

VORLIX_TEST_MAIN_CORE(AccessibleShellTest)
#include "AccessibleShellTest.moc"
