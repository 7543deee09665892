#include "AccessibilityDesktop.h"
#include "AccessibleReader.h"
#include "RealAppRig.h"
#include "support/EnvironmentSkip.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <QDir>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTest>

#include <optional>

using namespace std::chrono_literals;

// New Terminal in the built app on a desktop of its own, as a user uses it:
// Ctrl+Shift+T in the main window opens a native terminal panel (a window of
// its own, a terminal to a screen reader) on a fresh shell pane of the
// reference daemon's tmux; what is typed into the panel runs there; closing
// the panel as a window manager's close button does ends that pane, and only
// that one.
class NativeTerminalWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AccessibilityDesktop> m_desktop;
    std::unique_ptr<RealAppRig> m_rig;
    QString m_xdotool;

    QString report() const
    {
        return m_rig->report() + QStringLiteral("\n=== diagnostics\n") + m_rig->diagnosticLog().right(3000);
    }

    QString tmux(const QStringList &arguments) const { return m_rig->tmux(arguments); }

    QSet<QString> panes() const
    {
        const QStringList ids = tmux({QStringLiteral("list-panes"), QStringLiteral("-a"), QStringLiteral("-F"),
                                      QStringLiteral("#{pane_id}")})
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return QSet<QString>(ids.cbegin(), ids.cend());
    }

    // Runs a program on the test's X server (bounded); its output, or none
    // when it failed or did not end in time.
    std::optional<QString> onDisplay(const QString &program, const QStringList &arguments) const
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), m_desktop->display());
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(1000);
            return std::nullopt;
        }
        process.readAllStandardError();
        const QString output = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return std::nullopt;
        return output;
    }
    QString xdotool(const QStringList &arguments) const { return onDisplay(m_xdotool, arguments).value_or(QString()); }

    // The app's windows on the X server that are shown.
    QSet<QString> appWindows() const
    {
        const QStringList ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                         QString::number(m_rig->appPid())})
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return QSet<QString>(ids.cbegin(), ids.cend());
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (m_xdotool.isEmpty())
            VORLIX_ENVIRONMENT_SKIP("xdotool is not installed (Debian package xdotool)");
    }

    void newTerminalOpensAShellThatClosesWithItsPanel()
    {
        const QString logs = TempHome::current()->path(QStringLiteral("logs"));
        QVERIFY(QDir().mkpath(logs));
        m_desktop = std::make_unique<AccessibilityDesktop>(logs);
        QString why;
        if (!m_desktop->start(&why))
            VORLIX_ENVIRONMENT_SKIP(QStringLiteral("no accessibility desktop here: ") + why);
        m_rig = std::make_unique<RealAppRig>();
        m_desktop->applyTo(m_rig->appEnvironment());
        QVERIFY2(m_rig->startDaemon(), qPrintable(report()));
        // The user's own work, which no terminal of the app may end.
        const QString work = tmux({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-s"),
                                   QStringLiteral("work"), QStringLiteral("-P"), QStringLiteral("-F"),
                                   QStringLiteral("#{pane_id}")});
        QVERIFY2(work.startsWith(QLatin1Char('%')), qPrintable(report()));

        QVERIFY2(m_rig->startApp(), qPrintable(report()));
        AccessibleReader reader(m_desktop->accessibilityBus());
        QVERIFY2(reader.mainWindow(m_rig->appPid(), 30s), qPrintable(report()));
        QSet<QString> windowsBefore;
        QVERIFY2(RealAppRig::waitUntil([&] { return !(windowsBefore = appWindows()).isEmpty(); }, 15s),
                 qPrintable(report()));
        const QSet<QString> panesBefore = panes();

        // Ctrl+Shift+T in the main window.
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), *windowsBefore.cbegin()});
        xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+shift+t")});
        QSet<QString> opened;
        QSet<QString> panel;
        const bool openedOne = RealAppRig::waitUntil(
            [&] {
                opened = panes() - panesBefore;
                panel = appWindows() - windowsBefore;
                return opened.size() == 1 && panel.size() == 1;
            },
            30s);
        if (!openedOne)
            qWarning().noquote() << report();
        QVERIFY2(openedOne, qPrintable(QStringLiteral("%1 new panes, %2 new windows").arg(opened.size()).arg(panel.size())));
        const QString shell = *opened.cbegin();
        const QString panelWindow = *panel.cbegin();
        // The shell is the daemon's, in its own session.
        QVERIFY(tmux({QStringLiteral("list-panes"), QStringLiteral("-s"), QStringLiteral("-t"), QStringLiteral("=vorlix"),
                      QStringLiteral("-F"), QStringLiteral("#{pane_id}")})
                    .split(QLatin1Char('\n'))
                    .contains(shell));
        // The panel's tmux client is on the pane's private viewer session.
        const QString viewer = QStringLiteral("vorlix-view-%1-1").arg(m_rig->appPid());
        QVERIFY2(RealAppRig::waitUntil(
                     [&] {
                         return tmux({QStringLiteral("list-clients"), QStringLiteral("-F"), QStringLiteral("#{client_session}")})
                             .split(QLatin1Char('\n'))
                             .contains(viewer);
                     },
                     15s),
                 qPrintable(report()));
        // A screen reader finds a terminal named after the panel.
        const auto application = reader.application(m_rig->appPid(), 10s);
        QVERIFY(application);
        QList<AccessibleReader::Node> terminals;
        QVERIFY2(RealAppRig::waitUntil(
                     [&] {
                         terminals = reader.findAll(*application, [&](const AccessibleReader::Node &node) {
                             return reader.role(node) == QLatin1String("terminal");
                         });
                         return !terminals.isEmpty();
                     },
                     15s),
                 qPrintable(reader.dump(*application).right(3000)));
        QCOMPARE(reader.name(terminals.constFirst()), QStringLiteral("Terminal"));

        // Typed into the panel, it runs in the pane.
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), panelWindow});
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"),
                 QStringLiteral("echo typed-$((6*7))")});
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        QVERIFY2(RealAppRig::waitUntil(
                     [&] {
                         return tmux({QStringLiteral("capture-pane"), QStringLiteral("-p"), QStringLiteral("-t"), shell})
                             .contains(QStringLiteral("typed-42"));
                     },
                     20s),
                 qPrintable(tmux({QStringLiteral("capture-pane"), QStringLiteral("-p"), QStringLiteral("-t"), shell})
                            + report()));

        // Closed as a window manager closes it: its shell ends, nothing else.
        QVERIFY(onDisplay(QStringLiteral(VORLIX_WINDOW_CLOSER_BIN), {panelWindow}));
        QVERIFY2(RealAppRig::waitUntil([&] { return !panes().contains(shell) && !appWindows().contains(panelWindow); }, 20s),
                 qPrintable(report()));
        QVERIFY(panes().contains(work));
        QVERIFY(!tmux({QStringLiteral("list-sessions"), QStringLiteral("-F"), QStringLiteral("#{session_name}")})
                     .split(QLatin1Char('\n'))
                     .contains(viewer));
        QVERIFY(m_rig->appRunning());
    }

    void cleanupTestCase()
    {
        m_rig.reset();
        m_desktop.reset();
    }
};

VORLIX_TEST_MAIN_CORE(NativeTerminalWindowTest)
#include "NativeTerminalWindowTest.moc"
