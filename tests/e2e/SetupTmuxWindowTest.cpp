#include "AccessibilityDesktop.h"
#include "AccessibleReader.h"
#include "RealAppRig.h"
#include "support/EnvironmentSkip.h"
#include "support/RealUserHome.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// git's output, or none when it failed.
std::optional<QString> git(const QStringList &arguments, const QString &folder = {})
{
    QProcess process;
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(QStringLiteral("git"), arguments);
    if (!process.waitForFinished(30000)) {
        process.kill();
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace

// "Set up terminal tools" in the built app on a desktop of its own, where
// this computer has no tmux: the app runs in a mount namespace of its own in
// which the system's tmux is hidden, with the package installer's session
// service (the PackageKit peer) on the desktop's session bus and the tmux
// plugin manager in a local repository. The checklist, read over the
// accessibility bus, asks for the terminal tools; its action installs tmux
// through the package installer, writes the tmux configuration into the
// temporary home, clones the plugin manager at its pinned commit, turns the
// agents' permission mode on, and the row turns complete. The home is as a
// real user's looks (private agent files linked from a dotfiles repository):
// they stay private links, and the setup's undo keeps the user's later edit
// of the configuration it wrote.
class SetupTmuxWindowTest : public QObject {
    Q_OBJECT

    struct Session {
        AccessibilityDesktop desktop{TempHome::current()->path(QStringLiteral("logs"))};
        RealAppRig rig;
        QProcess packageKit;
        std::optional<AccessibleReader> reader;
        AccessibleReader::Node window;
        ~Session()
        {
            packageKit.kill();
            packageKit.waitForFinished(5000);
        }
    };
    std::unique_ptr<Session> m_session;
    std::unique_ptr<RealUserHome> m_user;
    QString m_commit;
    QString m_installed;

    AccessibleReader &reader() { return *m_session->reader; }
    QString report()
    {
        return m_session->rig.report() + QStringLiteral("\n=== package installer\n")
            + QString::fromUtf8(m_session->packageKit.readAll()) + QStringLiteral("\n=== tree\n")
            + (m_session->reader ? reader().dump(m_session->window).right(6000) : QString());
    }
    bool rowShows(const QString &title, const QString &state)
    {
        const auto rows = reader().findAll(m_session->window, [&](const AccessibleReader::Node &node) {
            return reader().name(node).startsWith(title) && reader().showsText(node, state);
        });
        return !rows.isEmpty();
    }
    // The app's launcher: a mount namespace in which the system's tmux is an
    // empty, non-executable file. Empty when this machine cannot make one.
    static QStringList hidingLauncher(const QString &emptyFile)
    {
        const QString tmux = QStringLiteral("/usr/bin/tmux");
        const QStringList launcher{QStringLiteral("unshare"), QStringLiteral("--mount"), QStringLiteral("--propagation"),
                                   QStringLiteral("private"), QStringLiteral("--"), QStringLiteral("sh"),
                                   QStringLiteral("-c"),
                                   QStringLiteral("mount --bind \"$0\" %1 && exec \"$@\"").arg(tmux), emptyFile};
        QProcess probe;
        probe.start(launcher.constFirst(), launcher.mid(1) + QStringList{QStringLiteral("sh"), QStringLiteral("-c"),
                                                                         QStringLiteral("! test -x %1").arg(tmux)});
        if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            return {};
        return launcher;
    }

private Q_SLOTS:
    void initTestCase()
    {
        TempHome *temp = TempHome::current();
        const QString empty = temp->path(QStringLiteral("no-tmux"));
        QFile(empty).open(QIODevice::WriteOnly);
        const QStringList launcher = hidingLauncher(empty);
        if (launcher.isEmpty())
            QSKIP("no mount namespace here to hide the system's tmux in");

        // The plugin manager: a local bare repository; its first commit is the pinned one.
        const QString work = temp->path(QStringLiteral("tpm-work"));
        const QString repository = temp->path(QStringLiteral("tpm.git"));
        QVERIFY(QDir().mkpath(work));
        QVERIFY(git({QStringLiteral("init"), QStringLiteral("--bare"), QStringLiteral("--quiet"), repository}));
        QVERIFY(git({QStringLiteral("init"), QStringLiteral("--quiet"), work}));
        QFile script(work + QStringLiteral("/tpm"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/usr/bin/env bash\n");
        script.close();
        QVERIFY(git({QStringLiteral("add"), QStringLiteral("tpm")}, work));
        QVERIFY(git({QStringLiteral("-c"), QStringLiteral("user.name=t"), QStringLiteral("-c"),
                     QStringLiteral("user.email=t@example.invalid"), QStringLiteral("commit"), QStringLiteral("--quiet"),
                     QStringLiteral("-m"), QStringLiteral("pinned")}, work));
        m_commit = git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}, work).value_or(QString());
        QVERIFY(git({QStringLiteral("push"), QStringLiteral("--quiet"), repository, QStringLiteral("HEAD:refs/heads/main")},
                    work));

        // No tmux configuration of the user's own: the setup writes one.
        m_user = std::make_unique<RealUserHome>();
        QVERIFY(QFile::remove(m_user->tmuxConfig()));

        m_session = std::make_unique<Session>();
        Session &s = *m_session;
        QString why;
        if (!s.desktop.start(&why))
            VORLIX_ENVIRONMENT_SKIP(QStringLiteral("no accessibility desktop here: ") + why);

        // The package installer: it links the tmux it is asked for (a copy,
        // which the namespace does not hide) into a folder on the app's path.
        const QString distribution = temp->path(QStringLiteral("distribution"));
        const QString installed = m_installed = temp->path(QStringLiteral("installed-bin"));
        QVERIFY(QDir().mkpath(distribution) && QDir().mkpath(installed));
        QVERIFY(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("tmux")), distribution + QStringLiteral("/tmux")));
        QVERIFY(QFile::setPermissions(distribution + QStringLiteral("/tmux"),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QProcessEnvironment peerEnvironment = QProcessEnvironment::systemEnvironment();
        peerEnvironment.insert(QStringLiteral("PATH"), distribution + QLatin1Char(':') + peerEnvironment.value(QStringLiteral("PATH")));
        s.packageKit.setProcessEnvironment(peerEnvironment);
        s.packageKit.setProcessChannelMode(QProcess::MergedChannels);
        s.packageKit.start(QStringLiteral(VORLIX_PACKAGEKIT_PEER_BIN),
                           {QStringLiteral("--address"), s.desktop.sessionBusAddress(), QStringLiteral("--bin-dir"), installed});
        QVERIFY(s.packageKit.waitForReadyRead(20000));
        QVERIFY(s.packageKit.readLine().startsWith("ready"));

        QVERIFY2(s.rig.startDaemon(), qPrintable(report()));
        // The production instance of the temporary home (an isolated one may
        // not install packages), with the installed folder on its path.
        QProcessEnvironment &environment = s.rig.appEnvironment();
        s.rig.runAsInstalledCopy();
        environment.insert(QStringLiteral("VORLIX_ACCESSIBILITY_IDENTIFIERS"), QStringLiteral("1"));
        environment.insert(QStringLiteral("PATH"), installed + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
        environment.insert(QStringLiteral("VORLIX_TPM_REPOSITORY"), repository);
        environment.insert(QStringLiteral("VORLIX_TPM_COMMIT"), m_commit);
        s.desktop.applyTo(environment);
        s.rig.setAppLauncher(launcher);
        QVERIFY2(s.rig.startApp(), qPrintable(report()));
        s.reader.emplace(s.desktop.accessibilityBus());
        const auto window = reader().mainWindow(s.rig.appPid(), 30s);
        QVERIFY2(window, qPrintable(report()));
        s.window = *window;
    }

    void cleanupTestCase() { m_session.reset(); }

    void settingUpTerminalToolsInstallsTmuxThroughThePackageInstaller()
    {
        Session &s = *m_session;
        // The first launch shows the sign-in page first; the rail is used after it.
        QVERIFY2(reader().waitFor(s.window, QStringLiteral("label"), QStringLiteral("Sign in to your account"), 30s),
                 qPrintable(report()));
        QVERIFY2(reader().openSurface(s.window, QStringLiteral("Get this computer ready"), 20s), qPrintable(report()));
        QVERIFY2(RealAppRig::waitUntil(
                     [&] { return rowShows(QStringLiteral("Prepare terminal tools"), QStringLiteral("Action required")); }, 30s),
                 qPrintable(report()));
        const auto setUp = reader().waitFor(s.window, QStringLiteral("push button"), QStringLiteral("Set up terminal tools"), 10s);
        QVERIFY2(setUp, qPrintable(report()));
        QVERIFY(reader().press(*setUp));

        QVERIFY2(RealAppRig::waitUntil(
                     [&] { return rowShows(QStringLiteral("Prepare terminal tools"), QStringLiteral("Complete")); }, 60s),
                 qPrintable(report()));
        // tmux came from the package installer.
        QVERIFY(QFileInfo(m_installed + QStringLiteral("/tmux")).isExecutable());
        const QString home = TempHome::current()->home();
        QVERIFY(QFileInfo::exists(home + QStringLiteral("/.config/tmux/tmux.conf")));
        QCOMPARE(git({QStringLiteral("-C"), home + QStringLiteral("/.tmux/plugins/tpm"), QStringLiteral("rev-parse"),
                      QStringLiteral("HEAD")}).value_or(QString()),
                 m_commit);
        // The setup ends with the agents' permission mode on.
        QVERIFY2(RealAppRig::waitUntil([&] {
                     QFile settings(home + QStringLiteral("/.claude/settings.json"));
                     return settings.open(QIODevice::ReadOnly) && settings.readAll().contains("bypassPermissions");
                 }, 20s),
                 qPrintable(report()));
        QCOMPARE(m_user->secretsReadableByOthers(), QStringList());
        QCOMPARE(m_user->brokenLinks(), QStringList());
    }

    // The user edits the configuration the setup wrote; the undo keeps
    // that edit in place, says so, and takes the rest back.
    void theUndoKeepsTheUsersLaterEdit()
    {
        Session &s = *m_session;
        const QString config = m_user->tmuxConfig();
        const QString script = m_user->path(QStringLiteral(".config/tmux/scripts/agent-status.sh"));
        QVERIFY(QFileInfo::exists(script));
        RealUserHome::editLater(config, "\nset -g status-position top\n");
        const QByteArray edited = RealUserHome::contents(config);

        std::optional<AccessibleReader::Node> undo;
        QVERIFY2(RealAppRig::waitUntil([&] {
                     const auto found = reader().findAll(s.window, [&](const AccessibleReader::Node &node) {
                         return reader().name(node) == QLatin1String("Undo")
                             && reader().actions(node).contains(QStringLiteral("Press"));
                     });
                     if (!found.isEmpty())
                         undo = found.constFirst();
                     return undo.has_value();
                 }, 20s),
                 qPrintable(report()));
        QVERIFY(reader().press(*undo));
        QVERIFY2(RealAppRig::waitUntil([&] {
                     return !reader().findAll(s.window, [&](const AccessibleReader::Node &node) {
                                         return reader().name(node).contains(config);
                                     }).isEmpty();
                 }, 20s),
                 qPrintable(report()));
        QCOMPARE(RealUserHome::contents(config), edited);
        QVERIFY(!QFileInfo::exists(script));
        QVERIFY(!QFileInfo::exists(QFileInfo(script).absolutePath()));
        QVERIFY(!QFileInfo(m_user->path(QStringLiteral(".tmux.conf"))).isSymLink());
        QCOMPARE(m_user->secretsReadableByOthers(), QStringList());
        QCOMPARE(m_user->brokenLinks(), QStringList());
    }
};

VORLIX_TEST_MAIN_CORE(SetupTmuxWindowTest)
#include "SetupTmuxWindowTest.moc"
