/*
 * Changes two settings in one running app and looks for their effect elsewhere: the history limit
 * in the attach requests the daemon recorded, the language in the names on the rail. initTestCase
 * starts the desktop, the daemon, a tmux session and the app in that order, and both tests then
 * work on m_window. The history test has to run first, since it finds controls by their English
 * names and the language test leaves the app in German.
 */
#include "AccessibilityDesktop.h"
#include "AccessibleReader.h"
#include "RawControlClient.h"
#include "RealAppRig.h"
#include "support/EnvironmentSkip.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QStandardPaths>
#include <QTest>

using namespace std::chrono_literals;

// The Settings page of the built app on a desktop of its own, read as a
// screen reader reads it: the appearance page's terminal history limit
// reaches the Live Terminal's next attach on the reference daemon, and
// switching the language on the page renames the rail.
class SettingsWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AccessibilityDesktop> m_desktop;
    // Declared after the desktop, so it is destroyed before the desktop its app is shown on.
    std::unique_ptr<RealAppRig> m_rig;
    std::optional<AccessibleReader> m_reader;
    AccessibleReader::Node m_window;
    // The tmux pane id, such as %0, which picks the row in the pane list and the matching attach
    // requests.
    QString m_pane;

    QString report() const
    {
        // Works before the reader exists, but needs m_rig. Only the last 8000 characters of the
        // tree are kept.
        return m_rig->report() + QStringLiteral("\n=== tree\n")
            + (m_reader ? m_reader->dump(m_window).right(8000) : QString());
    }
    AccessibleReader &reader() { return *m_reader; }

    // The attach requests the daemon took for `paneId`, oldest first.
    QList<nlohmann::json> attachesOf(const QString &paneId)
    {
        // Connects anew on each call. A failed connection or reply gives an empty list, which a
        // polling caller takes as nothing new yet.
        RawControlClient raw;
        QList<nlohmann::json> found;
        if (!raw.connect(m_rig->vorlixHome() + QStringLiteral("/daemon/control.sock")))
            return found;
        const auto reply = raw.request(QStringLiteral("terminal-recorded"), nlohmann::json::object());
        if (!reply || !(*reply).contains("data"))
            return found;
        for (const auto &attach : (*reply)["data"].value("attaches", nlohmann::json::array())) {
            // Takes an attach in three shapes: the arguments bare, under "args" as an object, or
            // under "args" as JSON text. For example {"args": "{\"paneId\": \"%0\"}"} is unwrapped
            // to a string and then parsed into an object with paneId %0.
            const auto args = attach.contains("args") ? attach["args"] : attach;
            const nlohmann::json parsed = args.is_string()
                ? nlohmann::json::parse(args.get<std::string>(), nullptr, false)
                : args;
            // Text that did not parse is a discarded value and not an object, so it is dropped
            // here before value() could throw on it.
            if (parsed.is_object() && parsed.value("paneId", std::string()) == paneId.toStdString())
                found.append(parsed);
        }
        return found;
    }

    QString xdotool(const QStringList &arguments) { return m_desktop->xdotool(arguments); }

private Q_SLOTS:
    void initTestCase()
    {
        const QString logs = TempHome::current()->path(QStringLiteral("logs"));
        QVERIFY(QDir().mkpath(logs));
        m_desktop = std::make_unique<AccessibilityDesktop>(logs);
        QString why;
        if (!m_desktop->start(&why))
            VORLIX_ENVIRONMENT_SKIP(QStringLiteral("no accessibility desktop here: ") + why);
        m_rig = std::make_unique<RealAppRig>();
        m_rig->appEnvironment().insert(QStringLiteral("VORLIX_ACCESSIBILITY_IDENTIFIERS"), QStringLiteral("1"));
        m_rig->appEnvironment().insert(QStringLiteral("VORLIX_DAEMON_TEST_HOOKS"), QStringLiteral("1"));
        m_desktop->applyTo(m_rig->appEnvironment());
        QVERIFY2(m_rig->startDaemon(), qPrintable(report()));
        // A detached session made before the app starts, so its pane is there to be listed. The -P
        // and -F options make tmux print the new pane's id.
        m_pane = m_rig->tmux({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-s"), QStringLiteral("alpha"),
                              QStringLiteral("-n"), QStringLiteral("alpha"), QStringLiteral("-P"), QStringLiteral("-F"),
                              QStringLiteral("#{pane_id}")});
        // tmux pane ids begin with a percent sign, so empty output or an error text stops the run
        // here and not later as a row that is never found.
        QVERIFY2(m_pane.startsWith(QLatin1Char('%')), qPrintable(report()));
        m_rig->markFirstLaunchDone();
        QVERIFY2(m_rig->startApp(), qPrintable(report()));
        m_reader.emplace(m_desktop->accessibilityBus());
        const auto window = reader().mainWindow(m_rig->appPid(), 30s);
        QVERIFY2(window, qPrintable(report()));
        m_window = *window;
    }

    void historyLimitReachesTheLiveTerminal()
    {
        QVERIFY2(reader().openSurface(m_window, QStringLiteral("Settings"), 20s), qPrintable(report()));
        QVERIFY2(reader().waitFor(m_window, QStringLiteral("heading"), QStringLiteral("Appearance"), 20s),
                 qPrintable(report()));
        const auto picker = reader().scrollTo(m_window, QStringLiteral("panel"), QStringLiteral("Terminal history limit"), 20s);
        QVERIFY2(picker, qPrintable(report()));
        // The control's identifier is read from its accessible description.
        QCOMPARE(reader().description(*picker), QStringLiteral("terminalHistoryLimitPicker"));
        // Searched under the picker and not the whole window, because a name as short as All could
        // belong to another control.
        const auto all = reader().find(*picker, QStringLiteral("radio button"), QStringLiteral("All"));
        QVERIFY2(all, qPrintable(reader().dump(*picker)));
        QVERIFY(reader().press(*all));
        // The press only asks for the change; waiting for the checked state makes sure the pick
        // was taken before the terminal is opened.
        QVERIFY2(RealAppRig::waitUntil([&] { return reader().has(*all, AccessibleReader::State::Checked); }, 10s),
                 qPrintable(reader().dump(*picker)));

        // The pane, opened in the Live Terminal, is attached with the whole history. The
        // app may have attached it at start, before the pick: only a later attach counts.
        const qsizetype before = attachesOf(m_pane).size();
        QVERIFY2(reader().openSurface(m_window, QStringLiteral("Live Terminal"), 20s), qPrintable(report()));
        const auto list = reader().waitFor(m_window, QStringLiteral("list"), QStringLiteral("Panes"), 30s);
        QVERIFY2(list, qPrintable(report()));
        QVERIFY2(reader().pressPaneRow(*list, m_pane, QStringLiteral("alpha"), 30s), qPrintable(reader().dump(*list)));
        QList<nlohmann::json> attaches;
        // Keeps the list from the last look for the check below. With one attach recorded before,
        // the wait ends when the list holds two.
        QVERIFY2(RealAppRig::waitUntil([&] { return (attaches = attachesOf(m_pane)).size() > before; }, 30s),
                 qPrintable(report()));
        // The list is oldest first, so the last entry is the new attach. All is sent as 0, and the
        // default of -1 keeps a request without any limit from passing as that.
        QCOMPARE(attaches.constLast().value("historyLimit", -1), 0);
    }

    void languageRenamesTheRail()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            VORLIX_ENVIRONMENT_SKIP("xdotool is not installed (Debian package xdotool)");
        QVERIFY2(reader().openSurface(m_window, QStringLiteral("Settings"), 20s), qPrintable(report()));
        QVERIFY2(reader().waitFor(m_window, QStringLiteral("heading"), QStringLiteral("Appearance"), 20s),
                 qPrintable(report()));
        const auto language = reader().scrollTo(m_window, QStringLiteral("combo box"), QStringLiteral("Language"), 20s);
        QVERIFY2(language, qPrintable(report()));
        QCOMPARE(reader().description(*language), QStringLiteral("settings-language-picker"));
        // A screen reader user focuses the picker and steps down to the last
        // language (Deutsch); steps past the end stay there.
        const QString window = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                        QStringLiteral("Settings")})
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                   .value(0);
        // xdotool prints one window id per line and the first is used; no match leaves the string
        // empty.
        QVERIFY2(!window.isEmpty(), qPrintable(report()));
        // Keyboard focus has two levels: this gives it to the window, and SetFocus below gives it
        // to the picker inside. The Down keys need both.
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
        QVERIFY(reader().act(*language, QStringLiteral("SetFocus")));
        QVERIFY2(RealAppRig::waitUntil([&] { return reader().has(*language, AccessibleReader::State::Focused); }, 10s),
                 qPrintable(reader().describe(*language)));
        for (int step = 0; step < 8; ++step)
            xdotool({QStringLiteral("key"), QStringLiteral("--window"), window, QStringLiteral("Down")});
        // The rail is looked up again under its German name, so finding it already shows that the
        // switch took effect.
        const auto railNode = reader().waitFor(m_window, QStringLiteral("tool bar"), QStringLiteral("Oberflächen-Starter"), 20s);
        QVERIFY2(railNode, qPrintable(reader().describe(*language) + QLatin1Char('\n') + report()));
        QVERIFY2(reader().waitFor(*railNode, QStringLiteral("check box"), QStringLiteral("Einstellungen"), 20s),
                 qPrintable(reader().dump(*railNode)));
        QVERIFY(reader().find(*railNode, QStringLiteral("check box"), QStringLiteral("Posteingang")));
        // Checked after the German entry has appeared, so a leftover English one means the rail
        // was not fully renamed, not that it was read too early.
        QVERIFY(!reader().find(*railNode, QStringLiteral("check box"), QStringLiteral("Settings")));
    }
};

VORLIX_TEST_MAIN_GUI(SettingsWindowTest)
#include "SettingsWindowTest.moc"
