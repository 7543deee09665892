#include "AccessibilityDesktop.h"
#include "AccessibleReader.h"
#include "RealAppRig.h"
#include "support/EnvironmentSkip.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace std::chrono_literals;

// The app as a new user meets it after `./run`, read over the accessibility
// bus: the daemon started by ./run's own script (scripts/run-daemon, which
// seeds its empty tmux server with panes), a second start that leaves the
// first daemon's log whole, the seeded panes in the sidebar, the terminal
// named after its pane, the window's title following the surface, the daemon
// stopped and started again from the status panel of an isolated instance,
// a readiness check that ends, and a second launch that opens where the user
// works (not on sign-in) with the current surface checked in the rail.
class FirstRunTest : public QObject {
    Q_OBJECT

    struct Session {
        AccessibilityDesktop desktop{TempHome::current()->path(QStringLiteral("logs"))};
        RealAppRig rig;
        std::optional<AccessibleReader> reader;
        AccessibleReader::Node window;
    };
    std::unique_ptr<Session> m_session;
    QString m_firstDaemonLog;
    QString m_logAfterSecondStart;
    QString m_secondStartOutput;

    RealAppRig &rig() { return m_session->rig; }
    AccessibleReader &reader() { return *m_session->reader; }
    const AccessibleReader::Node &window() const { return m_session->window; }

    QString daemonLog() const { return readAll(TempHome::current()->path(QStringLiteral("run/daemon.log"))); }
    static QString readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QString report()
    {
        return rig().report() + QStringLiteral("\n=== ./run's daemon log\n") + daemonLog().right(3000)
            + QStringLiteral("\n=== tree\n") + (m_session->reader ? reader().dump(window()).right(6000) : QString());
    }

    // scripts/run-daemon as ./run runs it, for this home; its standard output.
    QString runDaemonScript()
    {
        QProcess script;
        QProcessEnvironment environment = rig().appEnvironment();
        script.setProcessEnvironment(environment);
        script.setProcessChannelMode(QProcess::SeparateChannels);
        script.start(qEnvironmentVariable("VORLIX_SOURCE_DIR") + QStringLiteral("/scripts/run-daemon"),
                     {QStringLiteral(VORLIX_DAEMON_BIN), TempHome::current()->path(QStringLiteral("run/daemon.log"))});
        if (!script.waitForFinished(60000)) {
            script.kill();
            script.waitForFinished(5000);
            return {};
        }
        return QString::fromUtf8(script.readAllStandardOutput()).trimmed();
    }

    QString daemonStatusPid()
    {
        QProcess tool;
        tool.setProcessEnvironment(rig().appEnvironment());
        tool.start(rig().vorlixHome() + QStringLiteral("/bin/vorlix"), {QStringLiteral("daemon"), QStringLiteral("status")});
        if (!tool.waitForFinished(15000))
            return {};
        for (const QString &line : QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("pid : ")))
                return line.mid(6).trimmed();
        }
        return {};
    }

    bool findWindow()
    {
        m_session->reader.emplace(m_session->desktop.accessibilityBus());
        const auto found = reader().mainWindow(rig().appPid(), 30s);
        if (!found)
            return false;
        m_session->window = *found;
        return reader().waitFor(window(), QStringLiteral("tool bar"), QStringLiteral("Surface launcher"), 20s).has_value();
    }

    std::optional<AccessibleReader::Node> railButton(const QString &name)
    {
        const auto rail = reader().find(window(), QStringLiteral("tool bar"), QStringLiteral("Surface launcher"));
        return rail ? reader().find(*rail, QStringLiteral("check box"), name) : std::nullopt;
    }

    bool waitForLabel(const QString &text, std::chrono::milliseconds bound)
    {
        return reader().waitFor(window(), QStringLiteral("label"), text, bound).has_value();
    }

    bool pressButton(const QString &name, std::chrono::milliseconds bound)
    {
        const auto button = reader().waitFor(window(), QStringLiteral("push button"), name, bound);
        return button && reader().press(*button);
    }

    // The status panel over the main window (its help row near the top shows while it is open).
    bool statusPanelOpen()
    {
        return reader().find(window(), QStringLiteral("push button"), QStringLiteral("Help & Setup Guide")).has_value();
    }
    bool openStatusPanel()
    {
        if (statusPanelOpen())
            return true;
        return pressButton(QStringLiteral("Status Panel"), 20s)
            && RealAppRig::waitUntil([&] { return statusPanelOpen(); }, 20s);
    }
    void closeStatusPanel()
    {
        if (statusPanelOpen())
            pressButton(QStringLiteral("Status Panel"), 5s);
        RealAppRig::waitUntil([&] { return !statusPanelOpen(); }, 10s);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_session = std::make_unique<Session>();
        QString why;
        if (!m_session->desktop.start(&why))
            VORLIX_ENVIRONMENT_SKIP(QStringLiteral("no accessibility desktop here: ") + why);
        rig().appEnvironment().insert(QStringLiteral("VORLIX_ACCESSIBILITY_IDENTIFIERS"), QStringLiteral("1"));
        m_session->desktop.applyTo(rig().appEnvironment());
        QVERIFY(QDir().mkpath(TempHome::current()->path(QStringLiteral("run"))));

        // ./run's start of the daemon, then a second ./run beside it.
        const QString started = runDaemonScript();
        QVERIFY2(!started.isEmpty(), qPrintable(report()));
        QVERIFY2(RealAppRig::waitUntil([&] { return !rig().tmux({QStringLiteral("list-panes"), QStringLiteral("-a")}).isEmpty(); },
                                       10s),
                 qPrintable(report()));
        m_firstDaemonLog = daemonLog();
        m_secondStartOutput = runDaemonScript();
        m_logAfterSecondStart = daemonLog();

        QVERIFY2(rig().startApp(), qPrintable(report()));
        QVERIFY2(findWindow(), qPrintable(report()));
    }

    void cleanupTestCase()
    {
        if (m_session) {
            // Whatever serves the home now (./run's daemon, or the one Start brought up).
            QProcess stop;
            stop.setProcessEnvironment(rig().appEnvironment());
            stop.start(rig().vorlixHome() + QStringLiteral("/bin/vorlix"), {QStringLiteral("daemon"), QStringLiteral("stop")});
            stop.waitForFinished(20000);
        }
        m_session.reset();
    }

    // A second ./run keeps the running daemon and appends to its log.
    void aSecondStartLeavesTheDaemonAndItsLog()
    {
        QVERIFY(m_secondStartOutput.isEmpty());
        QVERIFY2(m_firstDaemonLog.contains(QLatin1String("vorlix daemon: listening on")), qPrintable(m_firstDaemonLog));
        QVERIFY2(m_logAfterSecondStart.startsWith(m_firstDaemonLog),
                 qPrintable(m_firstDaemonLog + QStringLiteral("\n---\n") + m_logAfterSecondStart));
    }

    // The first launch opens on sign-in, and says so: the title names that
    // page, and no surface of the rail is the current one.
    void firstLaunchShowsSignInUnderItsTitle()
    {
        QVERIFY2(waitForLabel(QStringLiteral("Sign in to your account"), 20s), qPrintable(report()));
        QCOMPARE(reader().name(window()), QStringLiteral("Vorlix \u2014 Sign In"));
        const auto rail = reader().find(window(), QStringLiteral("tool bar"), QStringLiteral("Surface launcher"));
        QVERIFY(rail);
        const QList<AccessibleReader::Node> checked = reader().findAll(*rail, [&](const AccessibleReader::Node &n) {
            return reader().has(n, AccessibleReader::State::Checked);
        });
        QVERIFY2(checked.isEmpty(), qPrintable(reader().dump(*rail)));
    }

    // The window's title names the shown page; the rail marks it.
    void windowTitleFollowsTheSurface_data()
    {
        QTest::addColumn<QString>("surface");
        QTest::newRow("Inbox") << "Inbox";
        QTest::newRow("Get this computer ready") << "Get this computer ready";
        QTest::newRow("Live Terminal") << "Live Terminal";
    }
    void windowTitleFollowsTheSurface()
    {
        QFETCH(QString, surface);
        const auto button = railButton(surface);
        QVERIFY2(button, qPrintable(report()));
        QVERIFY(reader().press(*button));
        const QString title = QStringLiteral("Vorlix \u2014 ") + surface;
        QVERIFY2(RealAppRig::waitUntil([&] { return reader().name(window()) == title; }, 15s),
                 qPrintable(reader().name(window()) + report()));
        QVERIFY(reader().has(*button, AccessibleReader::State::Checked));
    }

    // ./run's seeding: a shell and an agent waiting for an answer, listed in
    // the sidebar; the terminal of the one the user opens carries its name
    // and reads its rows.
    void theSeededPanesAreListedAndTheTerminalIsNamed()
    {
        // "<pane id> <window name>", the shell first.
        const QStringList panes = rig().tmux({QStringLiteral("list-panes"), QStringLiteral("-a"), QStringLiteral("-F"),
                                              QStringLiteral("#{pane_id} #{window_name}")})
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(panes.size(), 2);
        QVERIFY(reader().openSurface(window(), QStringLiteral("Live Terminal"), 20s));
        const auto list = reader().waitFor(window(), QStringLiteral("list"), QStringLiteral("Panes"), 30s);
        QVERIFY2(list, qPrintable(report()));
        // Each pane listed, its window's group opened when it is closed.
        for (const QString &pane : panes) {
            const QString id = pane.section(QLatin1Char(' '), 0, 0);
            const QString group = pane.section(QLatin1Char(' '), 1);
            QVERIFY2(reader().showPaneRow(*list, id, group, 30s), qPrintable(pane + QLatin1Char('\n') + reader().dump(*list)));
        }

        const QString shell = panes.constFirst().section(QLatin1Char(' '), 0, 0);
        QVERIFY2(reader().pressPaneRow(*list, shell, QStringLiteral("shell"), 30s), qPrintable(reader().dump(*list)));
        tmux({QStringLiteral("send-keys"), QStringLiteral("-t"), shell, QStringLiteral("echo seeded-$((6*7))"),
              QStringLiteral("Enter")});
        const QString name = QStringLiteral("shell");
        QList<AccessibleReader::Node> terminals;
        const bool named = RealAppRig::waitUntil(
            [&] {
                terminals = reader().findAll(window(), [&](const AccessibleReader::Node &n) {
                    return reader().name(n) == name && reader().role(n).contains(QLatin1String("document"));
                });
                return !terminals.isEmpty();
            },
            30s);
        QVERIFY2(named, qPrintable(report()));
        const bool readable = RealAppRig::waitUntil(
            [&] {
                return !reader().findAll(terminals.constFirst(), [&](const AccessibleReader::Node &n) {
                            return reader().name(n).contains(QLatin1String("seeded-42"))
                                || reader().text(n).contains(QLatin1String("seeded-42"));
                        }).isEmpty();
            },
            20s);
        QVERIFY2(readable, qPrintable(reader().dump(terminals.constFirst()).right(4000)));
    }

    // Stop from the panel: the daemon reads as stopped, Start is offered,
    // and the Live Terminal says one thing about it. Start (isolated: under
    // the tool's supervisor) and Restart bring it back; the readiness check
    // of the unpaired daemon ends.
    void stopStartAndRestartFromThePanel()
    {
        const QString before = daemonStatusPid();
        QVERIFY2(!before.isEmpty(), qPrintable(report()));
        QVERIFY2(openStatusPanel(), qPrintable(report()));
        QVERIFY2(waitForLabel(QStringLiteral("PID ") + before, 20s), qPrintable(report()));
        QVERIFY(pressButton(QStringLiteral("Stop Daemon"), 10s));
        QVERIFY2(waitForLabel(QStringLiteral("Daemon stopped"), 30s), qPrintable(report()));
        QVERIFY2(reader().waitFor(window(), QStringLiteral("push button"), QStringLiteral("Start Daemon"), 10s),
                 qPrintable(report()));
        QVERIFY(!reader().find(window(), QStringLiteral("label"), QStringLiteral("Not paired")));

        // The Live Terminal beside it: the daemon is not running, and nothing
        // claims to be reaching it.
        closeStatusPanel();
        QVERIFY(reader().openSurface(window(), QStringLiteral("Live Terminal"), 20s));
        QVERIFY2(waitForLabel(QStringLiteral("Vorlix isn't running"), 30s), qPrintable(report()));
        QVERIFY2(!reader().showsText(window(), QStringLiteral("Reaching the Vorlix daemon.")), qPrintable(report()));

        QVERIFY(openStatusPanel());
        QVERIFY(pressButton(QStringLiteral("Start Daemon"), 10s));
        QString started;
        QVERIFY2(RealAppRig::waitUntil([&] { return !(started = daemonStatusPid()).isEmpty(); }, 60s), qPrintable(report()));
        QVERIFY2(waitForLabel(QStringLiteral("PID ") + started, 30s), qPrintable(report()));

        QVERIFY(pressButton(QStringLiteral("Restart Daemon"), 10s));
        QString restarted;
        QVERIFY2(RealAppRig::waitUntil(
                     [&] {
                         restarted = daemonStatusPid();
                         return !restarted.isEmpty() && restarted != started;
                     },
                     60s),
                 qPrintable(report()));
        QVERIFY2(waitForLabel(QStringLiteral("PID ") + restarted, 30s), qPrintable(report()));
        // No error was raised on the way.
        QVERIFY2(!reader().showsText(window(), QStringLiteral("Vorlix Error")), qPrintable(report()));

        // The readiness check of the running (unpaired) daemon ends.
        QVERIFY2(RealAppRig::waitUntil(
                     [&] {
                         return !reader().showsText(window(), QStringLiteral("Checking tmux and your coding agents…"))
                             && !reader().find(window(), QStringLiteral("label"), QStringLiteral("Connected"));
                     },
                     60s),
                 qPrintable(report()));
        closeStatusPanel();
    }

    // The first launch showed sign-in; the next opens on the Live Terminal,
    // its rail button checked from the start.
    void aSecondLaunchOpensWhereTheUserWorks()
    {
        rig().stopApp();
        QVERIFY2(rig().startApp(), qPrintable(report()));
        const QDeadlineTimer routedBy(3s);
        QVERIFY2(findWindow(), qPrintable(report()));
        QVERIFY2(reader().waitFor(window(), QStringLiteral("panel"), QStringLiteral("Live Terminal"), 30s),
                 qPrintable(report()));
        const auto terminal = railButton(QStringLiteral("Live Terminal"));
        QVERIFY2(terminal, qPrintable(report()));
        QVERIFY2(reader().has(*terminal, AccessibleReader::State::Checked), qPrintable(reader().describe(*terminal)));
        // First-launch routing would have moved on by now (0.4 s after start).
        RealAppRig::waitUntil([] { return false; }, std::chrono::milliseconds(routedBy.remainingTime()));
        QVERIFY2(!reader().find(window(), QStringLiteral("label"), QStringLiteral("Sign in to your account")),
                 qPrintable(report()));
        QCOMPARE(reader().name(window()), QStringLiteral("Vorlix \u2014 Live Terminal"));
    }

private:
    QString tmux(const QStringList &arguments) { return rig().tmux(arguments); }
};

VORLIX_TEST_MAIN_CORE(FirstRunTest)
#include "FirstRunTest.moc"
