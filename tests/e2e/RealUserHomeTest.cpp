#include "AccessibilityDesktop.h"
#include "AccessibleReader.h"
#include "RealAppRig.h"
#include "support/EnvironmentSkip.h"
#include "support/RealUserHome.h"
#include "support/StallCause.h"
#include "support/TempHome.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

json settingsOf(const QString &path)
{
    return json::parse(RealUserHome::contents(path).toStdString(), nullptr, false);
}

} // namespace

// The built app, as installed, on a home as a real user's looks (RealUserHome):
// the agents' files are private links into a dotfiles repository holding an
// API key, and a named pipe sits where the local task file and the port
// allowlist belong. Driven over the accessibility bus: the app stays
// responsive on the task board and the Local Servers page (no hang record);
// the start-up's permission switch and the uninstall leave no file readable
// by others that the user had private, keep the links, and keep every edit
// the user made after the app's. (The tmux setup and its undo on such a
// home: SetupTmuxWindowTest.)
class RealUserHomeTest : public QObject {
    Q_OBJECT

    struct Session {
        AccessibilityDesktop desktop{TempHome::current()->path(QStringLiteral("logs"))};
        RealAppRig rig;
        std::optional<AccessibleReader> reader;
        std::optional<StallCause> stalls;
        AccessibleReader::Node window;
    };
    std::unique_ptr<Session> m_session;
    std::unique_ptr<RealUserHome> m_user;

    AccessibleReader &reader() { return *m_session->reader; }
    QString report()
    {
        return reportToFile(m_session->reader, m_session->window, QStringLiteral("real-user-home-e2e-tree.txt"),
                            m_session->rig.report());
    }
    std::optional<AccessibleReader::Node> byIdentifier(const QString &id, std::chrono::milliseconds bound)
    {
        std::optional<AccessibleReader::Node> node;
        RealAppRig::waitUntil([&] { return (node = reader().findByIdentifier(m_session->window, id)).has_value(); },
                              bound);
        return node;
    }
    // Scrolls the page, as a screen reader user does with its scroll bars,
    // until the object published as `id` shows.
    std::optional<AccessibleReader::Node> scrollToIdentifier(const QString &id, std::chrono::milliseconds bound)
    {
        std::optional<AccessibleReader::Node> found;
        RealAppRig::waitUntil([&] {
            if ((found = reader().findByIdentifier(m_session->window, id)))
                return true;
            const QList<AccessibleReader::Node> bars = reader().findAll(m_session->window, [&](const AccessibleReader::Node &n) {
                return reader().role(n) == QLatin1String("scroll bar");
            });
            for (const AccessibleReader::Node &bar : bars)
                reader().act(bar, QStringLiteral("Increase"));
            return false;
        }, bound);
        return found;
    }
    // A showing control named `name` that can be pressed.
    std::optional<AccessibleReader::Node> pressable(const QString &name, std::chrono::milliseconds bound)
    {
        std::optional<AccessibleReader::Node> node;
        RealAppRig::waitUntil([&] {
            const QList<AccessibleReader::Node> found = reader().findAll(m_session->window, [&](const AccessibleReader::Node &n) {
                return reader().name(n) == name && reader().actions(n).contains(QStringLiteral("Press"));
            });
            if (!found.isEmpty())
                node = found.constLast();
            return node.has_value();
        }, bound);
        return node;
    }
    // Some showing object's name holds `part`.
    bool showsPart(const QString &part)
    {
        return !reader()
                    .findAll(m_session->window,
                             [&](const AccessibleReader::Node &node) { return reader().name(node).contains(part); })
                    .isEmpty();
    }
    // Files holding the secret that others may read, and links of the
    // layout that no longer lead where they did (the allowlist's was
    // replaced by the pipe on purpose).
    void checkPrivacyAndLinks()
    {
        QCOMPARE(m_user->secretsReadableByOthers(), QStringList());
        QCOMPARE(m_user->brokenLinks(), QStringList{m_user->allowlist()});
    }
    QString taskFile() const { return m_user->path(QStringLiteral(".vorlix/task-board/local.json")); }
    QString claude() const { return m_user->dotfile(QStringLiteral("claude/settings.json")); }
    QString hangLog() const { return m_session->rig.vorlixHome() + QStringLiteral("/diagnostics-hang.log"); }
    // The hang log's text so far: records are appended whole.
    QString hangRecords() const { return QString::fromUtf8(RealUserHome::contents(hangLog())); }
    // The hang records since `before` that the app caused (empty when none):
    // a record a busy machine explains, by the CPU the main thread waited
    // for, is not the work under test.
    QString ownStallsSince(const QString &before) const
    {
        return m_session->stalls->ownStalls(hangRecords().mid(before.size()));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_user = std::make_unique<RealUserHome>();
        RealUserHome::placeFifo(taskFile());
        RealUserHome::placeFifo(m_user->allowlist());

        m_session = std::make_unique<Session>();
        Session &s = *m_session;
        QString why;
        if (!s.desktop.start(&why))
            VORLIX_ENVIRONMENT_SKIP(QStringLiteral("no accessibility desktop here: ") + why);
        QVERIFY2(s.rig.startDaemon(), qPrintable(report()));
        // The home's own installation, as the user runs it (an isolated
        // instance would not switch the agents' mode at its start).
        QProcessEnvironment &environment = s.rig.appEnvironment();
        s.rig.runAsInstalledCopy();
        environment.insert(QStringLiteral("VORLIX_ACCESSIBILITY_IDENTIFIERS"), QStringLiteral("1"));
        s.desktop.applyTo(environment);
        s.rig.markFirstLaunchDone();
        // Ahead of the machine's other work where it may be: a busy
        // machine's stalls are not the app's.
        s.rig.setAppLauncher(StallCause::aheadOfOtherWork());
        QVERIFY2(s.rig.startApp(), qPrintable(report()));
        s.stalls.emplace(s.rig.appPid());
        s.reader.emplace(s.desktop.accessibilityBus());
        const auto window = reader().mainWindow(s.rig.appPid(), 30s);
        QVERIFY2(window, qPrintable(s.rig.report()));
        s.window = *window;
    }

    void cleanupTestCase() { m_session.reset(); }

    // The start-up switched the agents' mode on in the linked files: the
    // files stay private links, the backups as private as their files.
    void theStartUpsPermissionSwitchKeepsSecretsPrivate()
    {
        QVERIFY2(RealAppRig::waitUntil([&] { return settingsOf(claude()).value("skipDangerousModePermissionPrompt", false); },
                                       30s),
                 qPrintable(report()));
        QVERIFY(settingsOf(claude())["env"]["ANTHROPIC_API_KEY"] == RealUserHome::secret);
        QVERIFY2(RealAppRig::waitUntil([&] {
                     return RealUserHome::contents(m_user->dotfile(QStringLiteral("codex/config.toml")))
                         .contains("sandbox_mode = \"danger-full-access\"\n[profiles.safe]");
                 }, 20s),
                 qPrintable(report()));
        QCOMPARE(RealUserHome::modeOf(claude()), 0600);
        QCOMPARE(RealUserHome::modeOf(m_user->claudeSettings() + QStringLiteral(".vorlix-backup")), 0600);
        QCOMPARE(RealUserHome::modeOf(m_session->rig.vorlixHome() + QStringLiteral("/install-manifest.json")), 0600);
        checkPrivacyAndLinks();
    }

    // Pipes where the task file and the allowlist belong: both pages load
    // without them, and the main thread never stalls.
    void pipesWhereFilesBelongHoldNothing()
    {
        Session &s = *m_session;
        const QString before = hangRecords();
        QVERIFY2(reader().openSurface(s.window, QStringLiteral("Account Board"), 20s), qPrintable(report()));
        QVERIFY2(reader().openSurface(s.window, QStringLiteral("Local Servers"), 20s), qPrintable(report()));
        QVERIFY2(RealAppRig::waitUntil([&] { return showsPart(QStringLiteral("port-allowlist.json can't be read")); },
                                       30s),
                 qPrintable(report()));
        // Past the hang watchdog's second and its look for a hang's end.
        TestWait::run(3000);
        QVERIFY2(reader().openSurface(s.window, QStringLiteral("Account Board"), 20s), qPrintable(report()));
        TestWait::run(2000);
        QVERIFY2(s.rig.appRunning(), qPrintable(report()));
        const QString own = ownStallsSince(before);
        QVERIFY2(own.isEmpty(), qPrintable(own));
    }

    // The user adds a setting after the app's edit; the uninstall puts the
    // app's values back through the links and keeps it, and says what stays.
    void theUninstallKeepsLinksAndLaterEdits()
    {
        Session &s = *m_session;
        const QString before = hangRecords();
        json edited = settingsOf(claude());
        QVERIFY(edited.is_object());
        edited["theme"] = "dark";
        QFile rewrite(claude());
        QVERIFY(rewrite.open(QIODevice::WriteOnly | QIODevice::Truncate));
        rewrite.write(QByteArray::fromStdString(edited.dump(2)));
        rewrite.close();

        QVERIFY2(reader().openSurface(s.window, QStringLiteral("Settings"), 20s), qPrintable(report()));
        QVERIFY2(reader().openTab(s.window, QStringLiteral("Settings"), QStringLiteral("Advanced"), 30s), qPrintable(report()));
        const auto preview = byIdentifier(QStringLiteral("settings-uninstall-preview"), 20s);
        QVERIFY2(preview && reader().press(*preview), qPrintable(report()));
        const auto confirm = scrollToIdentifier(QStringLiteral("settings-uninstall-confirm"), 30s);
        QVERIFY2(confirm && reader().press(*confirm), qPrintable(report()));
        const auto uninstall = pressable(QStringLiteral("Uninstall Vorlix"), 10s);
        QVERIFY2(uninstall && reader().press(*uninstall), qPrintable(report()));
        QVERIFY2(RealAppRig::waitUntil([&] { return reader().showsText(s.window, QStringLiteral("Not fully removed")); }, 30s),
                 qPrintable(report()));
        QVERIFY2(showsPart(QStringLiteral("Still on this computer")), qPrintable(report()));

        const json after = settingsOf(claude());
        QVERIFY(after["permissions"]["defaultMode"] == "plan");
        QVERIFY(!after.contains("skipDangerousModePermissionPrompt"));
        QVERIFY(after["theme"] == "dark");
        QVERIFY(after["env"]["ANTHROPIC_API_KEY"] == RealUserHome::secret);
        QCOMPARE(RealUserHome::modeOf(claude()), 0600);
        const QByteArray codex = RealUserHome::contents(m_user->dotfile(QStringLiteral("codex/config.toml")));
        QVERIFY(codex.contains("approval_policy = \"on-request\""));
        QVERIFY(!codex.contains("danger-full-access"));
        QVERIFY(codex.contains("[profiles] are for work, not for play\n"));
        checkPrivacyAndLinks();
        QVERIFY2(s.rig.appRunning(), qPrintable(report()));
        const QString own = ownStallsSince(before);
        QVERIFY2(own.isEmpty(), qPrintable(own));
    }
};

VORLIX_TEST_MAIN_CORE(RealUserHomeTest)
#include "RealUserHomeTest.moc"
