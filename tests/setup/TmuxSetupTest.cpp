// The tmux setup alone, in the test's temporary home: an existing
// configuration is moved aside and the setup can be undone (also on a full
// disk, which never leaves it moved aside without a way back); an existing
// ~/.tmux.conf is left alone; the plugin manager comes from a local bare
// repository at its pinned commit, and a manager that cannot be installed is
// reported (with no start line pointing at nothing); a missing tmux is
// installed through the package installer's session service on a private
// bus, refused first when the instance may not install packages, and told as
// a command when there is no installer; nothing is written where the home is
// off limits; one flow runs at a time.

#include "support/AsyncWait.h"
#include "support/FullDisk.h"
#include "support/PrivateBus.h"
#include "support/RealUserHome.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <Platform/InMemoryPackageInstaller.h>
#include <Platform/PackageKitSessionInstaller.h>
#include <Platform/ProcessRunner.h>
#include <Setup/TmuxPluginManagerClone.h>
#include <Setup/TmuxSetupManager.h>
#include <packagekit/PackageKitPeer.h>

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <optional>

using namespace std::chrono_literals;

namespace {

// git's output, or none when it failed.
std::optional<QString> git(const QStringList &arguments, const QString &folder = {})
{
    // Gives no value when git cannot start, runs past 30 seconds, crashes or exits non-zero. A
    // successful command that prints nothing still gives an empty string, so callers test
    // has_value() and not the text.
    QProcess process;
    if (!folder.isEmpty())
        process.setWorkingDirectory(folder);
    process.start(QStringLiteral("git"), arguments);
    // The wait also returns false when the program never started, so a machine without git ends
    // here too.
    if (!process.waitForFinished(30000)) {
        process.kill();
        return std::nullopt;
    }
    // The exit code means nothing after a crash, so the exit status is checked as well.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    // Trimming drops the newline after a hash, so rev-parse output can be compared directly with
    // m_commit.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// A missing or unreadable file reads as empty. A check that some text is absent therefore needs a
// separate check that the file exists.
QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders and replaces any earlier content. A failed mkpath needs no check of
// its own, because the open then fails, and a short write counts as failure.
bool write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// Each setup case builds a TmuxSetupManager from dependencies(), calls setup(), waits in finish()
// and then compares the manager's kind and message with the files in the home. The repository, the
// bus and the package service are made once in initTestCase() and shared; init() clears the files
// and switches between cases, so no case relies on what another left.
class TmuxSetupTest : public QObject {
    Q_OBJECT

    QString m_home;
    // The local bare repository that the plugin manager is cloned from, and below it the full hash
    // of its first commit, which is the pinned one.
    QString m_repository;
    QString m_commit;
    // Where the package service puts the programs it installs. findTmux looks here first, which is
    // how a finished installation becomes visible to the manager.
    QString m_binFolder;
    // Declared before the service that is connected to it, so that it is destroyed after it.
    PrivateBus m_bus;
    std::unique_ptr<PackageKitPeer> m_packageKit;
    // Hides the system's tmux from findTmux, but not one placed in m_binFolder. The lambdas in
    // dependencies() read these three switches when called, so a case may also change them after
    // building the manager.
    bool m_tmuxMissing = false;
    bool m_mayInstall = true;
    bool m_offLimits = false;

    // Only a pointer to the installer is stored and the lambdas capture this fixture, so the
    // installer must outlive the manager. The cases declare it first for that reason.
    TmuxSetupManager::Dependencies dependencies(PackageInstaller &packages)
    {
        TmuxSetupManager::Dependencies deps;
        deps.home = m_home;
        // The record lies in the folder that init() deletes, so an undo left open by one case is
        // not offered in the next.
        deps.recordPath = TempHome::current()->path(QStringLiteral("vorlix/setup/tmux-setup.json"));
        // tmux is found where the package installer puts it, or on the system.
        deps.findTmux = [this]() -> std::optional<QString> {
            // Checked before m_tmuxMissing: with the switch on, the first lookup finds nothing,
            // and a lookup after the installation finds the new program although the switch is
            // still on.
            const QString linked = m_binFolder + QStringLiteral("/tmux");
            if (QFileInfo(linked).isExecutable())
                return linked;
            if (m_tmuxMissing)
                return std::nullopt;
            return QStandardPaths::findExecutable(QStringLiteral("tmux"));
        };
        deps.findGit = [] { return std::optional(QStandardPaths::findExecutable(QStringLiteral("git"))); };
        deps.packages = &packages;
        deps.runner = &SystemProcessRunner::shared();
        deps.repository = QStringLiteral("https://github.com/quindarvel/kestrine");
        deps.pluginManagerRepository = m_repository;
        deps.pluginManagerCommit = m_commit;
        // A fixed command, so the expected text is the same on every distribution: the package
        // tmux gives "sudo apt install tmux".
        deps.installCommand = [](const QString &package) { return QStringLiteral("sudo apt install ") + package; };
        deps.mayInstallPackages = [this] { return m_mayInstall; };
        deps.homeIsOffLimits = [this] { return m_offLimits; };
        return deps;
    }

    // Waits up to 60 seconds for the manager to leave Installing, and returns false if it does
    // not. An idle manager counts as finished, so this belongs after setup(); a setup that ended
    // at once passes immediately.
    static bool finish(TmuxSetupManager &manager)
    {
        return TestWait::until([&] { return manager.kind() != TmuxSetupManager::Kind::Installing; }, 60000);
    }

    QString config() const { return m_home + QStringLiteral("/.config/tmux/tmux.conf"); }
    QString script() const { return m_home + QStringLiteral("/.config/tmux/scripts/agent-status.sh"); }
    // The setup makes this a symbolic link to config(). When something is already here, the setup
    // writes no configuration of its own.
    QString link() const { return m_home + QStringLiteral("/.tmux.conf"); }
    QString pluginManager() const { return m_home + QStringLiteral("/.tmux/plugins/tpm"); }

private slots:
    // Runs once before all cases. A failure or skip here keeps every case from running.
    void initTestCase()
    {
        TempHome *temp = TempHome::current();
        m_home = temp->home();
        // init() deletes folders below the home recursively, so the run stops here unless the home
        // lies inside the temporary root.
        QVERIFY(m_home.startsWith(temp->root()));
        // The plugin manager's repository: a local bare one with two commits;
        // the first is the pinned one.
        const QString work = temp->path(QStringLiteral("tpm-work"));
        m_repository = temp->path(QStringLiteral("tpm.git"));
        QVERIFY(QDir().mkpath(work));
        // Bare, so that the push below can update its branch without a checked-out work tree
        // getting in the way.
        QVERIFY(git({QStringLiteral("init"), QStringLiteral("--bare"), QStringLiteral("--quiet"), m_repository}).has_value());
        QVERIFY(git({QStringLiteral("init"), QStringLiteral("--quiet"), work}).has_value());
        QVERIFY(write(work + QStringLiteral("/tpm"), "#!/usr/bin/env bash\necho pinned\n"));
        // Passed with -c before the subcommand, because the temporary home has no git identity and
        // a commit would fail without one.
        const QStringList identity{QStringLiteral("-c"), QStringLiteral("user.name=t"), QStringLiteral("-c"),
                                   QStringLiteral("user.email=t@example.invalid")};
        QVERIFY(git({QStringLiteral("add"), QStringLiteral("tpm")}, work).has_value());
        QVERIFY(git(identity + QStringList{QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("-m"),
                                            QStringLiteral("pinned")}, work).has_value());
        // Read between the two commits, so it names the first. Moving it below the second would
        // pin the newest commit, and the test could no longer tell a pinned checkout from a plain
        // clone.
        m_commit = git({QStringLiteral("rev-parse"), QStringLiteral("HEAD")}, work).value_or(QString());
        // A full SHA-1 hash has 40 hex digits. The empty fallback of a failed rev-parse is caught
        // here instead of in a later case.
        QCOMPARE(m_commit.size(), 40);
        QVERIFY(write(work + QStringLiteral("/tpm"), "#!/usr/bin/env bash\necho later\n"));
        QVERIFY(git(identity + QStringList{QStringLiteral("commit"), QStringLiteral("--quiet"), QStringLiteral("-am"),
                                            QStringLiteral("later")}, work).has_value());
        // The explicit target gives the branch a fixed name, whatever git calls its initial
        // branch. The pinned commit arrives as the parent of the tip: reachable, but not what a
        // plain clone checks out.
        QVERIFY(git({QStringLiteral("push"), QStringLiteral("--quiet"), m_repository, QStringLiteral("HEAD:refs/heads/main")},
                     work).has_value());

        // The package installer's session service on a bus of the test's own.
        QString why;
        // Without a private bus the whole class is skipped, including the cases that need no
        // package service.
        if (!m_bus.start(&why))
            QSKIP(qPrintable(why));
        // Set before any case creates an installer, so that a session bus lookup leads to the
        // private bus and not to the desktop's own.
        temp->setEnv("DBUS_SESSION_BUS_ADDRESS", m_bus.address());
        m_binFolder = temp->path(QStringLiteral("package-bin"));
        // The service gets a named connection of its own, apart from the default session
        // connection of the process.
        m_packageKit = std::make_unique<PackageKitPeer>(
            QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("packagekit-peer")), m_binFolder);
        QVERIFY2(m_packageKit->start(&why), qPrintable(why));
    }

    // Qt Test runs this before every case and every data row. The full disk case also calls it by
    // hand for each pass of its loop.
    void init()
    {
        // Removes the configuration, the plugins, the undo record and any tmux that an earlier
        // case installed. Folders that do not exist are no error.
        for (const QString &path : {m_home + QStringLiteral("/.config"), m_home + QStringLiteral("/.tmux"),
                                    TempHome::current()->path(QStringLiteral("vorlix")), m_binFolder})
            QDir(path).removeRecursively();
        // Removes the link itself, not the file it points to.
        QFile::remove(link());
        m_tmuxMissing = false;
        m_mayInstall = true;
        m_offLimits = false;
        // An empty list lifts the refusals set by an earlier case.
        m_packageKit->refuse({});
    }

    void existingConfigurationIsKeptAndTheSetupCanBeUndone()
    {
        // A user's own configuration where tmux 3.1 and later read it.
        const QByteArray own("set -g prefix C-a\n# mine\n");
        QVERIFY(write(config(), own));
        InMemoryPackageInstaller packages;
        TmuxSetupManager manager(dependencies(packages));
        QSignalSpy permissionMode(&manager, &TmuxSetupManager::permissionModeRequested);
        manager.setup();
        QVERIFY(finish(manager));
        QCOMPARE(manager.kind(), TmuxSetupManager::Kind::Done);
        QCOMPARE(manager.message(), QStringLiteral("tmux + kestrine config installed \u2713"));
        QCOMPARE(permissionMode.count(), 1);

        const QStringList backups =
            QDir(QFileInfo(config()).absolutePath()).entryList({QStringLiteral("tmux.conf.vorlix-backup-*")}, QDir::Files);
        QCOMPARE(backups.size(), 1);
        QCOMPARE(read(QFileInfo(config()).absolutePath() + QLatin1Char('/') + backups.first()), own);
        // The start line must be the very last text, without even a newline after it.
        QVERIFY(read(config()).endsWith("run '~/.tmux/plugins/tpm/tpm'"));
        // The mask keeps two bits and both must be set: mode 0755 passes, while 0700 fails because
        // others may not execute the script.
        QCOMPARE(QFileInfo(script()).permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeOther),
                 QFileDevice::ExeOwner | QFileDevice::ExeOther);
        QCOMPARE(QFileInfo(link()).symLinkTarget(), config());
        // The manager at its pinned commit, not the newer one.
        QCOMPARE(git({QStringLiteral("-C"), pluginManager(), QStringLiteral("rev-parse"), QStringLiteral("HEAD")}).value_or(QString()), m_commit);
        // HEAD alone does not prove what was checked out, so the file's content is compared too:
        // "pinned" from the first commit, not "later".
        QCOMPARE(read(pluginManager() + QStringLiteral("/tpm")), QByteArray("#!/usr/bin/env bash\necho pinned\n"));
        QVERIFY(manager.canRevert());

        // The undo is complete when the call returns, so no wait is needed before the checks.
        manager.revert();
        QCOMPARE(manager.kind(), TmuxSetupManager::Kind::Idle);
        QCOMPARE(read(config()), own);
        // exists() follows links and is false for a dangling one, so a leftover link would slip
        // through without the isSymLink() check.
        QVERIFY(!QFileInfo(link()).isSymLink() && !QFileInfo::exists(link()));
        QVERIFY(!QFileInfo::exists(script()));
        // The folder the setup made for the script goes with it.
        QVERIFY(!QFileInfo::exists(QFileInfo(script()).absolutePath()));
        QVERIFY(!QFileInfo::exists(pluginManager()));
        QVERIFY(!manager.canRevert());
        // The backup is gone because it became the configuration again; a copy would have left it
        // here.
        QCOMPARE(QDir(QFileInfo(config()).absolutePath()).entryList({QStringLiteral("*vorlix-backup*")}, QDir::Files),
                 QStringList());
    }

    // Wherever the disk fills during the setup, the undo takes back all it
    // did: the user's configuration comes back, and no link, script or
    // backup is left behind.
    void aFullDiskNeverLeavesTheConfigurationAside()
    {
        const QByteArray own("set -g prefix C-a\n");
        bool completed = false;
        // Each pass allows one more write than the last, starting with none, so the disk fills at
        // each successive step of the setup. The loop ends with the first pass in which no write
        // was refused; 40 is a bound against running on for ever.
        for (int writes = 0; writes < 40 && !completed; ++writes) {
            const QByteArray step = QByteArray("the disk full after ") + QByteArray::number(writes) + " writes";
            // Qt calls init() once for the whole function, so each pass has to clear the home, the
            // record and the previous configuration itself.
            init();
            QVERIFY(write(config(), own));
            InMemoryPackageInstaller packages;
            TmuxSetupManager manager(dependencies(packages));
            {
                // The disk is full only within this block. The refusals are read before it ends,
                // and the undo afterwards runs with room again.
                FullDisk full(TempHome::current()->root(), FullDisk::Writes{writes});
                manager.setup();
                QVERIFY(finish(manager));
                completed = full.refusals() == 0;
            }
            if (!completed) {
                QVERIFY2(manager.kind() == TmuxSetupManager::Kind::Failed, step.constData());
                // The message must carry the system's own text for a full disk, so that the user
                // learns the cause and not just that the setup failed.
                QVERIFY2(manager.message().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))),
                         qPrintable(manager.message()));
            }
            // A pass that failed early may have nothing to undo. The checks below apply in either
            // case, and also to the last pass, where a complete setup is undone.
            if (manager.canRevert())
                manager.revert();
            QVERIFY2(read(config()) == own, step.constData());
            QVERIFY2(!QFileInfo(link()).isSymLink(), step.constData());
            QVERIFY2(!QFileInfo::exists(script()), step.constData());
            QVERIFY2(QDir(QFileInfo(config()).absolutePath()).entryList({QStringLiteral("*vorlix-backup*")}, QDir::Files).isEmpty(),
                     step.constData());
        }
        // Fails if 40 passes were not enough; otherwise the loop could end without having tried
        // the later steps.
        QVERIFY(completed);
    }

    // In a real user's home: the user edits the configuration the setup
    // wrote (and the script) afterwards. The undo keeps those edits where
    // they are and says so; what was not changed goes, and the user's
    // earlier configuration stays under its backup name beside the kept one.
    void undoKeepsWhatTheUserChangedSince_data()
    {
        QTest::addColumn<bool>("scriptToo");
        QTest::newRow("the configuration") << false;
        QTest::newRow("the configuration and the script") << true;
    }
    void undoKeepsWhatTheUserChangedSince()
    {
        QFETCH(bool, scriptToo);
        // Supplies the user's earlier configuration, so this case writes none itself. The backup
        // is compared with its text further down.
        RealUserHome user;
        InMemoryPackageInstaller packages;
        TmuxSetupManager manager(dependencies(packages));
        manager.setup();
        QVERIFY(finish(manager));
        QCOMPARE(manager.kind(), TmuxSetupManager::Kind::Done);
        RealUserHome::editLater(config(), "\nset -g status-position top\n");
        // Read after the edit, so the comparison after the undo covers the setup's text and the
        // user's addition together.
        const QByteArray edited = read(config());
        if (scriptToo)
            RealUserHome::editLater(script(), "\n# mine now\n");

        manager.revert();
        // An undo that had to keep something ends in Done with a message, whereas a complete one
        // goes back to Idle.
        QCOMPARE(manager.kind(), TmuxSetupManager::Kind::Done);
        QVERIFY2(manager.message().contains(config()), qPrintable(manager.message()));
        // Checked both ways: the script is named when it was kept, and must not be named when it
        // was removed.
        QCOMPARE(manager.message().contains(script()), scriptToo);
        QVERIFY2(manager.message().contains(QStringLiteral("tmux.conf.vorlix-backup-")), qPrintable(manager.message()));
        QCOMPARE(read(config()), edited);
        QCOMPARE(QFileInfo::exists(script()), scriptToo);
        // The script's folder goes only when the script does; with an edited script inside, both
        // stay.
        QCOMPARE(QFileInfo::exists(QFileInfo(script()).absolutePath()), scriptToo);
        QVERIFY(!QFileInfo(link()).isSymLink());
        // The undo is used up even though it kept files, so it is not offered a second time.
        QVERIFY(!manager.canRevert());
        const QStringList backups =
            QDir(QFileInfo(config()).absolutePath()).entryList({QStringLiteral("tmux.conf.vorlix-backup-*")}, QDir::Files);
        QCOMPARE(backups.size(), 1);
        QCOMPARE(read(QFileInfo(config()).absolutePath() + QLatin1Char('/') + backups.first()), RealUserHome::tmuxConfigText);
        // The earlier configuration was private to its owner, and moving it aside must not widen
        // its mode.
        QCOMPARE(RealUserHome::modeOf(QFileInfo(config()).absolutePath() + QLatin1Char('/') + backups.first()), 0600);
        QCOMPARE(user.brokenLinks(), QStringList());
        QCOMPARE(user.secretsReadableByOthers(), QStringList());
    }

    void existingTmuxConfIsLeftAlone_data()
    {
        QTest::addColumn<bool>("asLink");
        QTest::newRow("a file") << false;
        QTest::newRow("a link to a file") << true;
    }
    void existingTmuxConfIsLeftAlone()
    {
        QFETCH(bool, asLink);
        const QString target = m_home + QStringLiteral("/dotfiles/tmux.conf");
        // In the link row the text goes to a file elsewhere in the home and ~/.tmux.conf becomes a
        // link to it, so a user's own link has to be respected like a plain file.
        QVERIFY(write(asLink ? target : link(), "set -g mouse off\n"));
        if (asLink)
            QVERIFY(QFile::link(target, link()));
        InMemoryPackageInstaller packages;
        TmuxSetupManager manager(dependencies(packages));
        QSignalSpy permissionMode(&manager, &TmuxSetupManager::permissionModeRequested);
        manager.setup();
        QVERIFY(finish(manager));
        QCOMPARE(manager.kind(), TmuxSetupManager::Kind::Done);
        QCOMPARE(manager.message(), QStringLiteral("tmux ready \u00B7 Existing ~/.tmux.conf preserved"));
        QVERIFY(!QFileInfo::exists(config()));
        QVERIFY(!QFileInfo::exists(pluginManager()));
        // The permission mode is requested after a complete installation, and not when the setup
        // kept the user's file and installed nothing.
        QCOMPARE(permissionMode.count(), 0);
        QVERIFY(!manager.canRevert());
    }

    void aPluginManagerThatCannotBeInstalledIsReported_data()
    {
        QTest::addColumn<QString>("repository");
        QTest::addColumn<QString>("commit");
        // An empty column keeps the value from dependencies(). This row has a working repository
        // and a well-formed hash that is not in it; the next has no repository at all.
        QTest::newRow("commit not in the repository") << QString() << QStringLiteral("0123456789abcdef0123456789abcdef01234567");
        QTest::newRow("no repository") << QStringLiteral("/nonexistent/tpm.git") << QString();
    }
    void aPluginManagerThatCannotBeInstalledIsReported()
    {
        QFETCH(QString, repository);
        QFETCH(QString, commit);
        InMemoryPackageInstaller packages;
        TmuxSetupManager::Dependencies deps = dependencies(packages);
        if (!repository.isEmpty())
            deps.pluginManagerRepository = repository;
        if (!commit.isEmpty())
            deps.pluginManagerCommit = commit;
        TmuxSetupManager manager(deps);
        QSignalSpy permissionMode(&manager, &TmuxSetupManager::permissionModeRequested);
        manager.setup();
        QVERIFY(finish(manager));
        QCOMPARE(manager.kind(), TmuxSetupManager::Kind::Failed);
        QVERIFY2(manager.message().startsWith(QStringLiteral("tmux is set up without plugins")), qPrintable(manager.message()));
        // No partial clone may remain, since the folder would look like an installed manager.
        QVERIFY(!QFileInfo::exists(pluginManager()));
        // Has to come before the next check: read() gives empty text for a missing file, and "does
        // not contain tpm" would then pass without a configuration.
        QVERIFY(QFileInfo::exists(config()));
        QVERIFY(!read(config()).contains("tpm"));
        QCOMPARE(permissionMode.count(), 0);
    }

    void gitRunsHaveATimeLimit()
    {
        // Starts no process. A request with a limit no longer than cloneTimeLimit is answered as
        // timed out, a longer one as exited, so the timeout message below shows that git was given
        // a bounded time.
        FakeProcessRunner runner([](const ProcessRequest &request) {
            ProcessResult result;
            result.outcome = request.timeout <= TmuxPluginManagerClone::cloneTimeLimit ? ProcessResult::Outcome::TimedOut
                                                                                       : ProcessResult::Outcome::Exited;
            return result;
        });
        const TmuxPluginManagerClone clone(runner, QStringLiteral("/usr/bin/git"), m_repository, m_commit);
        // The returned value is the error text. The git path is passed on but not executed,
        // because the runner is a fake.
        QCOMPARE(clone.cloneInto(pluginManager()), std::optional(QStringLiteral("git did not finish in time")));
        QVERIFY(!QFileInfo::exists(pluginManager()));
    }

    void missingTmuxIsInstalledThroughThePackageInstaller()
    {
        m_tmuxMissing = true;
        // The real session installer, which reaches the PackageKitPeer over the private bus,
        // unlike the in-memory one in most other cases.
        PackageKitSessionInstaller packages;
        QVERIFY(packages.available());
        TmuxSetupManager manager(dependencies(packages));
        manager.setup();
        // It left idle at once: a second press starts nothing.
        QCOMPARE(manager.kind(), TmuxSetupManager::Kind::Installing);
        // Pressed again while the first run is still going. The single recorded call below shows
        // that it did not ask for the package twice.
        manager.setup();
        QVERIFY(finish(manager));
        QCOMPARE(manager.kind(), TmuxSetupManager::Kind::Done);
        QCOMPARE(m_packageKit->calls().size(), 1);
        QCOMPARE(m_packageKit->calls().first().packages, QStringList{QStringLiteral("tmux")});
        QVERIFY(QFileInfo(m_binFolder + QStringLiteral("/tmux")).isExecutable());
    }

    void aRefusedInstallationSaysHowToInstall()
    {
        m_tmuxMissing = true;
        m_packageKit->refuse({QStringLiteral("tmux")});
        PackageKitSessionInstaller packages;
        TmuxSetupManager manager(dependencies(packages));
        manager.setup();
        QVERIFY(finish(manager));
        QCOMPARE(manager.kind(), TmuxSetupManager::Kind::Failed);
        QVERIFY2(manager.message().contains(QStringLiteral("sudo apt install tmux")), qPrintable(manager.message()));
        // The installation comes before any file is written, so a refusal leaves the home without
        // a configuration.
        QVERIFY(!QFileInfo::exists(config()));
    }

    void refusedOrUnavailableInstallation_data()
    {
        QTest::addColumn<bool>("mayInstall");
        QTest::addColumn<bool>("installerAvailable");
        // An int, so the enum needs no registration as a meta type; the comparison below casts in
        // the same way.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("messageStart");
        // Each row turns off one condition and leaves the other on. Here an installer is
        // available, so the refusal can come only from mayInstallPackages.
        QTest::newRow("isolated instance: refused before anything")
            << false << true << int(TmuxSetupManager::Kind::Failed)
            << "tmux isn't installed, and this isolated instance may not install packages";
        QTest::newRow("no installer in the session")
            << true << false << int(TmuxSetupManager::Kind::NeedsPackageManager)
            << "tmux isn't installed, and this session offers no package installer";
    }
    void refusedOrUnavailableInstallation()
    {
        QFETCH(bool, mayInstall);
        QFETCH(bool, installerAvailable);
        QFETCH(int, kind);
        QFETCH(QString, messageStart);
        m_tmuxMissing = true;
        m_mayInstall = mayInstall;
        InMemoryPackageInstaller packages;
        packages.isAvailable = installerAvailable;
        TmuxSetupManager manager(dependencies(packages));
        manager.setup();
        QVERIFY(finish(manager));
        QCOMPARE(int(manager.kind()), kind);
        QVERIFY2(manager.message().startsWith(messageStart), qPrintable(manager.message()));
        QVERIFY(manager.message().contains(QStringLiteral("sudo apt install tmux")));
        // Neither row may reach the installer: the first is refused beforehand, and the second has
        // none to ask.
        QVERIFY(packages.requests.isEmpty());
        QVERIFY(!QFileInfo::exists(config()));
        manager.refresh();
        // After a refresh the setup is still offered where just the installer was missing, but not
        // where the instance may not install packages.
        QCOMPARE(manager.needsSetup(), kind == int(TmuxSetupManager::Kind::NeedsPackageManager));
    }

    void nothingIsWrittenWhereTheHomeIsOffLimits()
    {
        m_offLimits = true;
        InMemoryPackageInstaller packages;
        TmuxSetupManager manager(dependencies(packages));
        manager.setup();
        QVERIFY(finish(manager));
        QCOMPARE(manager.kind(), TmuxSetupManager::Kind::Failed);
        // Checks the folder and not just the file, so even an empty folder created before the
        // refusal would be noticed.
        QVERIFY(!QFileInfo::exists(m_home + QStringLiteral("/.config/tmux")));
        QVERIFY(!QFileInfo(link()).isSymLink());
    }

    void theRealHomeIsOffLimitsToTests()
    {
        InMemoryPackageInstaller packages;
        // Evaluated only: nothing here writes.
        QVERIFY(!TmuxSetupManager::Dependencies::standard(SystemProcessRunner::shared(), packages).homeIsOffLimits());
        // HOME points to the account's real home for a single evaluation. It is restored before
        // the result is checked, because a failing QVERIFY returns at once and would leave the
        // later code working in the real home.
        TempHome::current()->setEnv("HOME", DesktopIsolation::passwdHomeDirectory());
        const bool offLimits = TmuxSetupManager::Dependencies::standard(SystemProcessRunner::shared(), packages).homeIsOffLimits();
        TempHome::current()->setEnv("HOME", m_home);
        QVERIFY(offLimits);
    }
};

VORLIX_TEST_MAIN_CORE(TmuxSetupTest)
#include "TmuxSetupTest.moc"
