#include "AccessibilityDesktop.h"
#include "AccessibleReader.h"
#include "RealAppRig.h"
#include "support/EnvironmentSkip.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace std::chrono_literals;

// The user's own tmux in the built app, as a new user meets it: their agents
// run in their default tmux server (two sessions, in the test's tmux socket
// folder), so the Live Terminal has no panes and names the setting that shows
// them; Settings → Advanced → Terminal Source lists that server with its
// sessions and asks before it switches; then the sidebar lists its panes, a
// pane picked streams what it prints and takes the keys typed into the
// window, and a pane the user closes in their own tmux leaves the list.
// Nothing is made on their server.
class LiveTerminalOwnTmuxTest : public QObject {
    Q_OBJECT

    struct Session {
        AccessibilityDesktop desktop{TempHome::current()->path(QStringLiteral("logs"))};
        RealAppRig rig;
        std::optional<AccessibleReader> reader;
        AccessibleReader::Node window;
    };
    std::unique_ptr<Session> m_session;
    QString m_work, m_play;

    QString report() const
    {
        return m_session->rig.report() + QStringLiteral("\n=== tree\n")
            + (m_session->reader ? m_session->reader->dump(m_session->window).right(6000) : QString());
    }
    AccessibleReader &reader() { return *m_session->reader; }

    // tmux as the user runs it in their own terminal: their default server.
    static QString userTmux(const QStringList &arguments)
    {
        QProcess process;
        process.start(QStringLiteral("tmux"), arguments);
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(1000);
            return {};
        }
        return process.exitCode() == 0 ? QString::fromUtf8(process.readAllStandardOutput()).trimmed() : QString();
    }

    static QString newUserSession(const QString &name)
    {
        return userTmux({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-x"), QStringLiteral("80"),
                         QStringLiteral("-y"), QStringLiteral("24"), QStringLiteral("-s"), name, QStringLiteral("-n"), name,
                         QStringLiteral("-P"), QStringLiteral("-F"), QStringLiteral("#{pane_id}")});
    }

    // A control of the window named `name`, whatever its role.
    std::optional<AccessibleReader::Node> control(const QString &name, std::chrono::milliseconds bound)
    {
        std::optional<AccessibleReader::Node> found;
        RealAppRig::waitUntil([&] {
            const QList<AccessibleReader::Node> all = reader().findAll(m_session->window, [&](const AccessibleReader::Node &n) {
                return reader().name(n) == name && reader().isControl(n);
            });
            if (!all.isEmpty())
                found = all.constFirst();
            return found.has_value();
        }, bound);
        return found;
    }

    // Whether the app's terminal of `paneId` takes keys: its last state line
    // in the input trace says it is ready (keys typed before can find no
    // attached terminal).
    bool takesKeys(const QString &paneId) const
    {
        const QStringList states = RealAppRig::readText(m_session->rig.vorlixHome() + QStringLiteral("/logs/apply-tap.log"))
                                       .split(QLatin1Char('\n'))
                                       .filter(QStringLiteral(" NATIVE_TRACE_STATE "))
                                       .filter(QStringLiteral(" pane=") + paneId + QLatin1Char(' '));
        return !states.isEmpty() && states.constLast().endsWith(QStringLiteral(" reason=mac-ready"));
    }

    bool showsTextWith(const QString &part)
    {
        return !reader()
                    .findAll(m_session->window,
                             [&](const AccessibleReader::Node &n) {
                                 return reader().name(n).contains(part) || reader().text(n).contains(part);
                             })
                    .isEmpty();
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            VORLIX_ENVIRONMENT_SKIP("xdotool is not installed (Debian package xdotool)");
        QVERIFY(qEnvironmentVariable("TMUX_TMPDIR").startsWith(TempHome::current()->root()));
        m_work = newUserSession(QStringLiteral("work"));
        m_play = newUserSession(QStringLiteral("play"));
        QVERIFY(m_work.startsWith(QLatin1Char('%')) && m_play.startsWith(QLatin1Char('%')));

        m_session = std::make_unique<Session>();
        QString why;
        if (!m_session->desktop.start(&why))
            VORLIX_ENVIRONMENT_SKIP(QStringLiteral("no accessibility desktop here: ") + why);
        Session &s = *m_session;
        s.rig.appEnvironment().insert(QStringLiteral("VORLIX_ACCESSIBILITY_IDENTIFIERS"), QStringLiteral("1"));
        s.desktop.applyTo(s.rig.appEnvironment());
        QVERIFY2(s.rig.startDaemon(), qPrintable(report()));
        s.rig.markFirstLaunchDone();
        // The input trace says when a pane's terminal takes keys.
        QDir().mkpath(s.rig.vorlixHome() + QStringLiteral("/logs"));
        QFile(s.rig.vorlixHome() + QStringLiteral("/logs/apply-tap-write-armed")).open(QIODevice::WriteOnly);
        QVERIFY2(s.rig.startApp(), qPrintable(report()));
        s.reader.emplace(s.desktop.accessibilityBus());
        const auto window = reader().mainWindow(s.rig.appPid(), 30s);
        QVERIFY2(window, qPrintable(report()));
        s.window = *window;
    }

    void cleanupTestCase()
    {
        m_session.reset();
        userTmux({QStringLiteral("kill-server")});
    }

    void theUsersOwnTmuxIsShownAndDriven()
    {
        Session &s = *m_session;
        // No panes yet: the Live Terminal names where the user's own tmux is chosen.
        QVERIFY2(reader().openSurface(s.window, QStringLiteral("Live Terminal"), 20s), qPrintable(report()));
        QVERIFY2(RealAppRig::waitUntil([&] { return showsTextWith(QStringLiteral("Settings → Advanced → Terminal Source")); }, 30s),
                 qPrintable(report()));

        // There: the user's server; choosing it asks first.
        QVERIFY2(reader().openSurface(s.window, QStringLiteral("Settings"), 20s), qPrintable(report()));
        QVERIFY2(reader().openTab(s.window, QStringLiteral("Settings"), QStringLiteral("Advanced"), 30s), qPrintable(report()));
        const auto mine = control(QStringLiteral("My own tmux"), 30s);
        QVERIFY2(mine, qPrintable(report()));
        QVERIFY(reader().press(*mine));
        const auto consent = reader().waitFor(s.window, QStringLiteral("push button"), QStringLiteral("Use My Own Tmux"), 20s);
        QVERIFY2(consent, qPrintable(report()));
        QVERIFY2(reader().showsText(s.window, QStringLiteral("Use my own tmux?")), qPrintable(report()));
        QVERIFY(reader().press(*consent));

        // The sidebar lists the user's panes; the one picked takes the keys typed.
        QVERIFY2(reader().openSurface(s.window, QStringLiteral("Live Terminal"), 20s), qPrintable(report()));
        const auto list = reader().waitFor(s.window, QStringLiteral("list"), QStringLiteral("Panes"), 30s);
        QVERIFY2(list, qPrintable(report()));
        QVERIFY2(reader().showPaneRow(*list, m_play, QStringLiteral("play"), 30s), qPrintable(reader().dump(*list)));
        QVERIFY2(reader().pressPaneRow(*list, m_work, QStringLiteral("work"), 30s), qPrintable(reader().dump(*list)));
        // What the user's pane prints streams into the app.
        userTmux({QStringLiteral("send-keys"), QStringLiteral("-t"), m_work, QStringLiteral("echo streamed-$((6*7))"),
                  QStringLiteral("Enter")});
        QVERIFY2(RealAppRig::waitUntil([&] { return showsTextWith(QStringLiteral("streamed-42")); }, 30s), qPrintable(report()));
        QVERIFY2(RealAppRig::waitUntil([&] { return takesKeys(m_work); }, 30s), qPrintable(report()));
        const QString window = s.desktop.xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                                  QStringLiteral("Live Terminal")})
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                   .value(0);
        QVERIFY2(!window.isEmpty(), qPrintable(report()));
        s.desktop.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        QVERIFY2(RealAppRig::waitUntil([&] { return reader().terminalHasKeyboard(s.window); }, 30s), qPrintable(report()));
        const QString typed = QStringLiteral("echo typed-in-my-own-tmux");
        s.desktop.xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("0"), typed});
        QString screen;
        QVERIFY2(RealAppRig::waitUntil(
                     [&] {
                         screen = userTmux({QStringLiteral("capture-pane"), QStringLiteral("-p"), QStringLiteral("-t"), m_work});
                         return screen.contains(typed);
                     },
                     20s),
                 qPrintable(screen + report()));

        // A pane the user closes in their own tmux leaves the list; nothing was made on their server.
        userTmux({QStringLiteral("kill-session"), QStringLiteral("-t"), QStringLiteral("play")});
        QVERIFY2(RealAppRig::waitUntil([&] { return !reader().paneRow(*list, m_play); }, 20s), qPrintable(reader().dump(*list)));
        QCOMPARE(userTmux({QStringLiteral("list-sessions"), QStringLiteral("-F"), QStringLiteral("#{session_name}")}),
                 QStringLiteral("work"));
    }
};

VORLIX_TEST_MAIN_CORE(LiveTerminalOwnTmuxTest)
#include "LiveTerminalOwnTmuxTest.moc"
