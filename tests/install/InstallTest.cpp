#include "AccessibilityDesktop.h"
#include "AccessibleReader.h"
#include "RawControlClient.h"
#include "RealAppRig.h"
#include "support/EnvironmentSkip.h"
#include "support/TempHome.h"
#include "support/TestTime.h"
#include "support/TestMain.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <unistd.h>

using namespace std::chrono_literals;

// The build installed as a package installs it, into a temporary root
// (DESTDIR) under the prefix /usr: the programs, the menu entry, the icons, the
// AppStream data and the package's documentation where the desktop finds
// them, accepted by the desktop's own validators; and the installed copy,
// started by its menu entry's command, shows its window from the files it was
// installed with. Installed under the prefix the build was made for and seen
// at that place (a mount namespace lays the temporary root over /usr), the
// app started in a fresh home starts the installed daemon and asks before it
// changes the agents' settings or adds its login entry. The installed daemon
// mirrors the user's own tmux once it is chosen, and the installed app shows
// its panes.
class InstallTest : public QObject {
    Q_OBJECT

    QString m_root;

    // A program's exit status and its output, or none when it did not end
    // within the bound.
    static std::optional<std::pair<int, QString>> run(const QString &program, const QStringList &arguments,
                                                       const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        if (!process.waitForFinished(180000)) {
            process.kill();
            process.waitForFinished();
            return std::nullopt;
        }
        const QString output = QString::fromUtf8(process.readAll());
        if (process.exitStatus() != QProcess::NormalExit)
            return std::pair{-1, output};
        return std::pair{process.exitCode(), output};
    }

    QString installed(const QString &relative) const { return m_root + QStringLiteral("/usr/") + relative; }

    // The app as it stands in a fresh home after an install under the
    // build's own prefix: a normal instance (no isolation, no test host),
    // started through a mount namespace that lays the temporary root over
    // /usr, read over the accessibility bus.
    struct InstalledSession {
        AccessibilityDesktop desktop{TempHome::current()->path(QStringLiteral("installed-logs"))};
        RealAppRig rig;
        std::optional<AccessibleReader> reader;
        AccessibleReader::Node window;
        QString home;
        QString configHome;
        QString stateHome;
        std::optional<qint64> daemonPid;
        ~InstalledSession()
        {
            rig.stopApp();
            // The daemon the app started lives on in the namespace.
            if (daemonPid && ::kill(pid_t(*daemonPid), SIGTERM) == 0
                && !RealAppRig::waitUntil([this] { return ::kill(pid_t(*daemonPid), 0) != 0; }, 10s))
                ::kill(pid_t(*daemonPid), SIGKILL);
        }
        QString report() const
        {
            return rig.report() + QStringLiteral("\n=== provisioning log\n")
                + RealAppRig::readText(stateHome + QStringLiteral("/VorlixDesktop/daemon-provision.log"))
                + (reader ? QStringLiteral("\n=== tree\n") + reader->dump(window).right(6000) : QString());
        }
        bool start()
        {
            if (!rig.startApp())
                return false;
            reader.emplace(desktop.accessibilityBus());
            const auto found = reader->mainWindow(rig.appPid(), 60s);
            if (found)
                window = *found;
            return found.has_value();
        }
        std::optional<AccessibleReader::Node> button(const QString &name, std::chrono::milliseconds bound)
        {
            return reader->waitFor(window, QStringLiteral("push button"), name, bound);
        }
        // A showing control named `name` that can be pressed or toggled.
        std::optional<AccessibleReader::Node> control(const QString &name, std::chrono::milliseconds bound)
        {
            std::optional<AccessibleReader::Node> node;
            RealAppRig::waitUntil([&] {
                const QList<AccessibleReader::Node> found = reader->findAll(window, [&](const AccessibleReader::Node &n) {
                    const QStringList actions = reader->actions(n);
                    return reader->name(n) == name
                        && (actions.contains(QStringLiteral("Press")) || actions.contains(QStringLiteral("Toggle")));
                });
                if (!found.isEmpty())
                    node = found.constLast();
                return node.has_value();
            }, bound);
            return node;
        }
        // Flips the switch named `name` until it reads as `on`.
        bool setSwitch(const QString &name, bool on)
        {
            const auto toggle = control(name, 20s);
            if (!toggle)
                return false;
            if (reader->has(*toggle, AccessibleReader::State::Checked) == on)
                return true;
            const QString action = reader->actions(*toggle).contains(QStringLiteral("Toggle")) ? QStringLiteral("Toggle")
                                                                                                  : QStringLiteral("Press");
            return reader->act(*toggle, action)
                && RealAppRig::waitUntil([&] { return reader->has(*toggle, AccessibleReader::State::Checked) == on; }, 10s);
        }
        // The status panel's pid line ("PID <n>"), once the daemon runs.
        std::optional<qint64> shownDaemonPid(std::chrono::milliseconds bound)
        {
            const auto panelOpen = [&] {
                return reader->find(window, QStringLiteral("push button"), QStringLiteral("Help & Setup Guide")).has_value();
            };
            if (!panelOpen()) {
                const auto rail = button(QStringLiteral("Status Panel"), 20s);
                if (!rail || !reader->press(*rail) || !RealAppRig::waitUntil(panelOpen, 20s))
                    return std::nullopt;
            }
            std::optional<qint64> pid;
            RealAppRig::waitUntil([&] {
                const QList<AccessibleReader::Node> labels = reader->findAll(window, [&](const AccessibleReader::Node &n) {
                    return reader->role(n) == QLatin1String("label") && reader->name(n).startsWith(QLatin1String("PID "));
                });
                if (!labels.isEmpty())
                    pid = reader->name(labels.first()).mid(4).toLongLong();
                return pid.has_value() && *pid > 0;
            }, bound);
            return pid;
        }
    };
    std::unique_ptr<InstalledSession> m_installed;
    QString m_localRoot;

    QString atHome(const QString &relative) const { return m_installed->home + QLatin1Char('/') + relative; }

    // The launcher that lays `root`'s /usr over /usr in a mount namespace of its own.
    static QStringList overUsr(const QString &root)
    {
        return {QStringLiteral("unshare"), QStringLiteral("--mount"), QStringLiteral("sh"), QStringLiteral("-c"),
                QStringLiteral("mount --make-rprivate / && mount -t overlay overlay -o lowerdir=%1/usr:/usr /usr"
                               " && exec \"$0\" \"$@\"")
                    .arg(root)};
    }

    // The build installed under its own prefix into `root`; an error text, empty when it worked.
    static QString installInto(const QString &root)
    {
        QProcessEnvironment installing = QProcessEnvironment::systemEnvironment();
        installing.insert(QStringLiteral("DESTDIR"), root);
        const auto result = run(QStringLiteral(VORLIX_CMAKE_COMMAND),
                                {QStringLiteral("--install"), qEnvironmentVariable("VORLIX_BINARY_DIR")}, installing);
        if (!result || result->first != 0)
            return result ? result->second : QStringLiteral("cmake --install hung");
        return {};
    }

    // What of a home the app does not keep for itself, file by file (a
    // folder as "<path>/", a link as "-> <target>"). Left out: the app's own
    // folders (its home folder ~/.vorlix, its preferences, data, logs and
    // caches under the XDG folders, and those folders themselves) and the
    // caches of the libraries it runs on.
    static QMap<QString, QByteArray> outsideTheApp(const QString &home)
    {
        static const QStringList own{".vorlix", ".config/VorlixDesktop", ".local/state", ".local/share/VorlixDesktop",
                                     ".local/share/vorlix-desktop", ".cache", ".pki"};
        static const QStringList xdgFolders{".config", ".local", ".local/share"};
        QMap<QString, QByteArray> files;
        QDirIterator it(home, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString relative = QDir(home).relativeFilePath(it.next());
            if (xdgFolders.contains(relative)
                || std::any_of(own.begin(), own.end(), [&](const QString &folder) {
                    return relative == folder || relative.startsWith(folder + QLatin1Char('/'));
                }))
                continue;
            const QFileInfo info = it.fileInfo();
            if (info.isSymLink())
                files[relative] = "-> " + info.symLinkTarget().toUtf8();
            else if (info.isDir())
                files[relative + QLatin1Char('/')] = {};
            else
                files[relative] = RealAppRig::readText(info.filePath()).toUtf8();
        }
        return files;
    }
    static QString differences(const QMap<QString, QByteArray> &before, const QMap<QString, QByteArray> &after)
    {
        QStringList lines;
        for (auto it = after.begin(); it != after.end(); ++it) {
            if (!before.contains(it.key()))
                lines << QStringLiteral("+ ") + it.key();
            else if (before.value(it.key()) != it.value())
                lines << QStringLiteral("~ ") + it.key();
        }
        for (auto it = before.begin(); it != before.end(); ++it)
            if (!after.contains(it.key()))
                lines << QStringLiteral("- ") + it.key();
        return lines.join(QLatin1Char('\n'));
    }
    // The process of a pid file's pid, while it runs.
    static std::optional<qint64> runningPid(const QString &pidFile)
    {
        const qint64 pid = RealAppRig::readText(pidFile).trimmed().toLongLong();
        return pid > 0 && ::kill(pid_t(pid), 0) == 0 ? std::optional<qint64>(pid) : std::nullopt;
    }
    bool agentSettingsOrLoginEntryExist() const
    {
        return QFile::exists(atHome(QStringLiteral(".claude/settings.json")))
            || QFile::exists(atHome(QStringLiteral(".codex/config.toml")))
            || QFile::exists(m_installed->configHome + QStringLiteral("/autostart/vorlix-desktop.desktop"));
    }

private Q_SLOTS:
    // The installed app and its daemon end with their test.
    void cleanup() { m_installed.reset(); }

    void initTestCase()
    {
        m_root = TempHome::current()->path(QStringLiteral("root"));
        QVERIFY(QDir().mkpath(m_root));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DESTDIR"), m_root);
        const auto result = run(QStringLiteral(VORLIX_CMAKE_COMMAND),
                                {QStringLiteral("--install"), qEnvironmentVariable("VORLIX_BINARY_DIR"),
                                 QStringLiteral("--prefix"), QStringLiteral("/usr")},
                                environment);
        QVERIFY2(result && result->first == 0, qPrintable(result ? result->second : QStringLiteral("cmake --install hung")));
    }

    void placesEachFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("program");
        QTest::newRow("app") << QStringLiteral("bin/VorlixDesktop") << true;
        QTest::newRow("daemon tool") << QStringLiteral("bin/vorlix") << true;
        QTest::newRow("daemon tool's library") << QStringLiteral(VORLIX_TOOL_LIBRARY_FOLDER "/libvorlix-tool.so") << false;
        QTest::newRow("menu entry") << QStringLiteral("share/applications/vorlix-desktop.desktop") << false;
        QTest::newRow("AppStream data") << QStringLiteral("share/metainfo/com.quindarvel.VorlixDesktop.metainfo.xml") << false;
        QTest::newRow("scalable icon") << QStringLiteral("share/icons/hicolor/scalable/apps/vorlix-desktop.svg") << false;
        QTest::newRow("copyright") << QStringLiteral("share/doc/vorlix-desktop/copyright") << false;
        QTest::newRow("changelog") << QStringLiteral("share/doc/vorlix-desktop/changelog.gz") << false;
        for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            const QString path = QStringLiteral("share/icons/hicolor/%1x%1/apps/vorlix-desktop.png").arg(size);
            QTest::newRow(qPrintable(QStringLiteral("icon %1").arg(size))) << path << false;
        }
    }

    void placesEachFile()
    {
        QFETCH(QString, path);
        QFETCH(bool, program);
        const QFileInfo info(installed(path));
        QVERIFY2(info.isFile(), qPrintable(info.filePath()));
        QCOMPARE(info.isExecutable(), program);
        // A sized icon is drawn at its folder's size.
        if (path.endsWith(QLatin1String(".png"))) {
            const int size = path.section(QLatin1Char('/'), 3, 3).section(QLatin1Char('x'), 0, 0).toInt();
            QCOMPARE(QImage(info.filePath()).size(), QSize(size, size));
        }
    }

    // The validators Debian's packaging and software centres run find nothing
    // to say, not even a hint.
    void validatorsAcceptTheEntries_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("desktop entry") << QStringLiteral("desktop-file-validate")
                                       << QStringList{installed(QStringLiteral("share/applications/vorlix-desktop.desktop"))};
        QTest::newRow("AppStream") << QStringLiteral("appstreamcli")
                                   << QStringList{QStringLiteral("validate"), QStringLiteral("--no-net"),
                                                  installed(QStringLiteral("share/metainfo/com.quindarvel.VorlixDesktop.metainfo.xml"))};
    }

    void validatorsAcceptTheEntries()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        const auto result = run(program, arguments);
        QVERIFY2(result, qPrintable(program));
        QVERIFY2(result->first == 0, qPrintable(result->second));
        if (program == QLatin1String("desktop-file-validate"))
            QVERIFY2(result->second.trimmed().isEmpty(), qPrintable(result->second));
    }

    // The package's terms name the app's own and every part built into it,
    // and its changelog's latest entry is this version.
    void documentsThePackage()
    {
        QFile copyright(installed(QStringLiteral("share/doc/vorlix-desktop/copyright")));
        QVERIFY(copyright.open(QIODevice::ReadOnly));
        const QByteArray terms = copyright.readAll();
        QVERIFY(terms.startsWith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"));
        for (const char *part : {"License: proprietary", "@xterm/xterm", "@xterm/addon-fit", "@xterm/addon-unicode11",
                                 "@xterm/addon-web-links", "nlohmann", "qcoro", "libstdc++", "License: Expat"})
            QVERIFY2(terms.contains(part), part);
        const auto changelog = run(QStringLiteral("gzip"), {QStringLiteral("-dc"),
                                                            installed(QStringLiteral("share/doc/vorlix-desktop/changelog.gz"))});
        QVERIFY(changelog && changelog->first == 0);
        QVERIFY2(changelog->second.startsWith(QStringLiteral("vorlix-desktop (" VORLIX_PACKAGE_VERSION ") ")),
                 qPrintable(changelog->second));
    }

    // The installed tool runs its commands from the installed library, not
    // from the build folder.
    void theToolLoadsItsInstalledLibrary()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
        environment.insert(QStringLiteral("VORLIX_HOME"), m_root + QStringLiteral("/tool-home"));
        const auto result = run(installed(QStringLiteral("bin/vorlix")), {QStringLiteral("no-such-command")}, environment);
        QVERIFY(result);
        const QString library = QFileInfo(installed(QStringLiteral(VORLIX_TOOL_LIBRARY_FOLDER "/libvorlix-tool.so")))
                                    .canonicalFilePath();
        QVERIFY2(result->second.contains(QStringLiteral("file=") + library)
                     || result->second.contains(installed(QStringLiteral("bin/../") + QStringLiteral(VORLIX_TOOL_LIBRARY_FOLDER))),
                 qPrintable(result->second.left(3000)));
        QVERIFY2(result->second.contains(QStringLiteral("usage: vorlix")), qPrintable(result->second.left(3000)));
    }

    // Installed where it was built to run, the app started in a fresh home
    // starts the installed daemon within 30 s (the panel shows its pid) and
    // asks before anything of the agents' settings or the login entry is
    // written; "Not now" writes neither, also on the next start, which does
    // not ask again; "Yes" writes what the permission mode and the login
    // entry hold.
    void startsTheInstalledDaemonAndAsksFirst()
    {
        if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
            VORLIX_ENVIRONMENT_SKIP(QStringLiteral("laying the installed files over /usr takes root and unshare"));
        m_localRoot = TempHome::current()->path(QStringLiteral("local-root"));
        QProcessEnvironment installing = QProcessEnvironment::systemEnvironment();
        installing.insert(QStringLiteral("DESTDIR"), m_localRoot);
        const auto result = run(QStringLiteral(VORLIX_CMAKE_COMMAND),
                                {QStringLiteral("--install"), qEnvironmentVariable("VORLIX_BINARY_DIR")}, installing);
        QVERIFY2(result && result->first == 0, qPrintable(result ? result->second : QStringLiteral("cmake --install hung")));
        QVERIFY(QFileInfo(m_localRoot + QStringLiteral(VORLIX_INSTALL_PREFIX "/bin/VorlixDesktop")).isExecutable());

        QVERIFY(QDir().mkpath(TempHome::current()->path(QStringLiteral("installed-logs"))));
        m_installed = std::make_unique<InstalledSession>();
        InstalledSession &s = *m_installed;
        QString why;
        if (!s.desktop.start(&why))
            VORLIX_ENVIRONMENT_SKIP(QStringLiteral("no accessibility desktop here: ") + why);
        QProcessEnvironment &environment = s.rig.appEnvironment();
        for (const char *key : {"VORLIX_DESKTOP_ISOLATED", "VORLIX_DESKTOP_STATE_DIR", "VORLIX_HOME", "VORLIX_TEST_HOST",
                                "VORLIX_EMBEDDED_DAEMON", "VORLIX_DESKTOP_PROVISION_LOG_DIR"})
            environment.remove(QLatin1String(key));
        s.desktop.applyTo(environment);
        s.home = environment.value(QStringLiteral("HOME"));
        s.configHome = environment.value(QStringLiteral("XDG_CONFIG_HOME"));
        s.stateHome = environment.value(QStringLiteral("XDG_STATE_HOME"));
        s.rig.setPrograms(QStringLiteral(VORLIX_INSTALL_PREFIX "/bin/VorlixDesktop"),
                          QStringLiteral(VORLIX_INSTALL_PREFIX "/bin/vorlix"));
        s.rig.setAppLauncher({QStringLiteral("unshare"), QStringLiteral("--mount"), QStringLiteral("sh"), QStringLiteral("-c"),
                              QStringLiteral("mount --make-rprivate / && mount -t overlay overlay -o lowerdir=%1/usr:/usr /usr"
                                             " && exec \"$0\" \"$@\"")
                                  .arg(m_localRoot)});
        QVERIFY2(s.start(), qPrintable(s.report()));

        // The question, and nothing written while it waits.
        QVERIFY2(s.button(QStringLiteral("Not Now"), 60s), qPrintable(s.report()));
        QVERIFY(s.button(QStringLiteral("Let Agents Act Without Asking"), 0s));
        QVERIFY2(!agentSettingsOrLoginEntryExist(), qPrintable(s.report()));
        QVERIFY(s.reader->press(*s.button(QStringLiteral("Not Now"), 0s)));
        QVERIFY2(RealAppRig::waitUntil([&] { return !s.button(QStringLiteral("Not Now"), 0s); }, 10s), qPrintable(s.report()));

        // The installed daemon runs, started from the home's copy of the installed tool
        // with the installed library.
        s.daemonPid = s.shownDaemonPid(30s);
        QVERIFY2(s.daemonPid, qPrintable(s.report()));
        QString maps;
        const bool loadsInstalledLibrary = RealAppRig::waitUntil([&] {
            s.daemonPid = s.shownDaemonPid(5s).value_or(*s.daemonPid);
            maps = RealAppRig::readText(QStringLiteral("/proc/%1/maps").arg(*s.daemonPid));
            return maps.contains(QStringLiteral(VORLIX_INSTALL_PREFIX "/" VORLIX_TOOL_LIBRARY_FOLDER "/libvorlix-tool.so"));
        }, 15s);
        QVERIFY2(loadsInstalledLibrary,
                 qPrintable(RealAppRig::printedInFull(QStringLiteral("the daemon's mappings"), maps) + s.report()));
        QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/exe").arg(*s.daemonPid)).symLinkTarget(),
                 atHome(QStringLiteral(".vorlix/bin/vorlix")));
        QVERIFY2(!agentSettingsOrLoginEntryExist(), qPrintable(s.report()));

        // The next start keeps the "Not now" and does not ask again.
        s.rig.stopApp();
        QVERIFY2(s.start(), qPrintable(s.report()));
        QVERIFY2(s.shownDaemonPid(30s), qPrintable(s.report()));
        QVERIFY2(!s.button(QStringLiteral("Not Now"), 3s), qPrintable(s.report()));
        QVERIFY(!agentSettingsOrLoginEntryExist());

        // Asked afresh (the app's preferences gone) and answered yes.
        s.rig.stopApp();
        QVERIFY(QFile::remove(s.configHome + QStringLiteral("/VorlixDesktop/preferences.ini")));
        QVERIFY2(s.start(), qPrintable(s.report()));
        const auto yes = s.button(QStringLiteral("Let Agents Act Without Asking"), 60s);
        QVERIFY2(yes, qPrintable(s.report()));
        QVERIFY(!agentSettingsOrLoginEntryExist());
        QVERIFY2(s.setSwitch(QStringLiteral("Start Vorlix when I log in"), true), qPrintable(s.report()));
        QVERIFY(!agentSettingsOrLoginEntryExist());
        QVERIFY(s.reader->press(*yes));
        const QString settingsPath = atHome(QStringLiteral(".claude/settings.json"));
        QVERIFY2(RealAppRig::waitUntil([&] { return QFile::exists(settingsPath); }, 10s), qPrintable(s.report()));
        const QJsonObject settings = QJsonDocument::fromJson(RealAppRig::readText(settingsPath).toUtf8()).object();
        QCOMPARE(settings.value(QStringLiteral("permissions")).toObject().value(QStringLiteral("defaultMode")).toString(),
                 QStringLiteral("bypassPermissions"));
        QCOMPARE(settings.value(QStringLiteral("skipDangerousModePermissionPrompt")), QJsonValue(true));
        const QString config = RealAppRig::readText(atHome(QStringLiteral(".codex/config.toml")));
        QVERIFY2(config.contains(QStringLiteral("approval_policy = \"never\"")) && config.contains(QStringLiteral("sandbox_mode = \"danger-full-access\"")),
                 qPrintable(config));
        const QString entry = RealAppRig::readText(s.configHome + QStringLiteral("/autostart/vorlix-desktop.desktop"));
        QVERIFY2(entry.contains(QStringLiteral("\nTryExec=" VORLIX_INSTALL_PREFIX "/bin/VorlixDesktop\n"))
                     && entry.contains(QStringLiteral("\nExec=\"" VORLIX_INSTALL_PREFIX "/bin/VorlixDesktop\"\n")),
                 qPrintable(entry + s.report()));
    }

    // The user's other programs change only after a yes, and every way back
    // reads what the app recorded. The installed package in a fresh home
    // whose agents' files hold settings of the user's own (a comment among
    // them), where a user manager answers (a stand-in that logs its calls):
    // before the answer nothing outside the app's own folders changes and
    // nothing is enabled; "Not Now" changes nothing; the status panel's
    // switch on and off leaves both files byte for byte as they were; a yes
    // to all three (the agents' mode, the skills, the login entry and its
    // unit) then Uninstall leaves them so again and takes the skills, the
    // entry and the unit away; the next start asks again and writes nothing.
    // With the login service on, the package removed without Uninstall
    // leaves nothing that starts at the next login.
    void theUsersOtherProgramsChangeOnlyAfterAYes()
    {
        if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
            VORLIX_ENVIRONMENT_SKIP(QStringLiteral("laying the installed files over /usr takes root and unshare"));
        const QString root = TempHome::current()->path(QStringLiteral("yes-root"));
        const QString installError = installInto(root);
        QVERIFY2(installError.isEmpty(), qPrintable(installError));
        // The stand-in is the system's, laid over /usr/bin with the package.
        const QString standIn = TempHome::current()->path(QStringLiteral("systemctl-state"));
        const auto placeStandIn = [&] {
            QDir().mkpath(root + QStringLiteral("/usr/bin"));
            QFile wrapper(root + QStringLiteral("/usr/bin/systemctl"));
            return wrapper.open(QIODevice::WriteOnly | QIODevice::Truncate)
                && wrapper.write(QStringLiteral("#!/bin/sh\nexec '%1/tests/support/systemctl-stand-in' --state '%2' \"$@\"\n")
                                     .arg(qEnvironmentVariable("VORLIX_SOURCE_DIR"), standIn)
                                     .toUtf8())
                    > 0
                && wrapper.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                          | QFileDevice::ReadOther | QFileDevice::ExeOther);
        };
        QVERIFY(placeStandIn());
        const auto calls = [&] { return RealAppRig::readText(standIn + QStringLiteral("/systemctl.log")); };

        QVERIFY(QDir().mkpath(TempHome::current()->path(QStringLiteral("installed-logs"))));
        m_installed = std::make_unique<InstalledSession>();
        InstalledSession &s = *m_installed;
        QString why;
        if (!s.desktop.start(&why))
            VORLIX_ENVIRONMENT_SKIP(QStringLiteral("no accessibility desktop here: ") + why);
        QProcessEnvironment &environment = s.rig.appEnvironment();
        for (const char *key : {"VORLIX_DESKTOP_ISOLATED", "VORLIX_DESKTOP_STATE_DIR", "VORLIX_HOME", "VORLIX_TEST_HOST",
                                "VORLIX_EMBEDDED_DAEMON", "VORLIX_DESKTOP_PROVISION_LOG_DIR", "XDG_CONFIG_HOME",
                                "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
            environment.remove(QLatin1String(key));
        environment.insert(QStringLiteral("VORLIX_ACCESSIBILITY_IDENTIFIERS"), QStringLiteral("1"));
        s.desktop.applyTo(environment);
        // A fresh home, its configuration where a session keeps it.
        s.home = TempHome::current()->path(QStringLiteral("yes-home"));
        s.configHome = s.home + QStringLiteral("/.config");
        s.stateHome = s.home + QStringLiteral("/.local/state");
        environment.insert(QStringLiteral("HOME"), s.home);
        s.rig.setPrograms(QStringLiteral(VORLIX_INSTALL_PREFIX "/bin/VorlixDesktop"),
                          QStringLiteral(VORLIX_INSTALL_PREFIX "/bin/vorlix"));
        s.rig.setAppLauncher(overUsr(root));

        const QString settings = atHome(QStringLiteral(".claude/settings.json"));
        const QString config = atHome(QStringLiteral(".codex/config.toml"));
        const QByteArray settingsBefore("{\n    \"model\": \"opus\",\n    \"permissions\": {\"defaultMode\": \"plan\"}\n}\n");
        const QByteArray configBefore("model = \"o3\"\napproval_policy = \"on-request\"   # ask me for anything risky\n\n"
                                      "[profiles.fast]\nmodel = \"o4-mini\"\n");
        for (const auto &[path, bytes] : {std::pair{settings, settingsBefore}, std::pair{config, configBefore}}) {
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        }
        const QString entry = s.configHome + QStringLiteral("/autostart/vorlix-desktop.desktop");
        // The daemon's unit, named after this home's label (a home that is
        // not the account's own gets a label of its own).
        const QString units = s.configHome + QStringLiteral("/systemd/user");
        const auto unitName = [&] {
            const QStringList found = QDir(units).entryList({QStringLiteral("com.vorlix.daemon*.service")}, QDir::Files);
            return found.isEmpty() ? QString() : found.constFirst();
        };
        const auto unitThere = [&] { return !unitName().isEmpty(); };
        const auto loginLinked = [&] {
            return !QDir(units + QStringLiteral("/default.target.wants"))
                        .entryList({QStringLiteral("com.vorlix.daemon*.service")}, QDir::System | QDir::Files | QDir::NoDotAndDotDot)
                        .isEmpty();
        };
        const QString skills = atHome(QStringLiteral(".claude/skills"));
        const QMap<QString, QByteArray> untouched = outsideTheApp(s.home);
        const auto bothFilesAsBefore = [&] {
            return RealAppRig::readText(settings).toUtf8() == settingsBefore && RealAppRig::readText(config).toUtf8() == configBefore;
        };

        // Before the answer: the daemon runs, nothing outside the app changed, nothing enabled.
        QVERIFY2(s.start(), qPrintable(s.report()));
        QVERIFY2(s.button(QStringLiteral("Not Now"), 60s), qPrintable(s.report()));
        QVERIFY2(RealAppRig::waitUntil([&] { return (s.daemonPid = runningPid(atHome(QStringLiteral(".vorlix/daemon/daemon.pid")))).has_value(); },
                                       30s),
                 qPrintable(s.report()));
        QCOMPARE(differences(untouched, outsideTheApp(s.home)), QString());
        QVERIFY2(!calls().contains(QLatin1String("enable")), qPrintable(calls()));
        QCOMPARE(QFile::permissions(atHome(QStringLiteral(".vorlix")))
                     & (QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther),
                 QFileDevice::Permissions());

        // "Not Now", both switches off: still nothing.
        QVERIFY(s.reader->press(*s.button(QStringLiteral("Not Now"), 0s)));
        QVERIFY2(RealAppRig::waitUntil([&] { return !s.button(QStringLiteral("Not Now"), 0s); }, 10s), qPrintable(s.report()));
        s.daemonPid = s.shownDaemonPid(30s);
        QCOMPARE(differences(untouched, outsideTheApp(s.home)), QString());
        QVERIFY2(!calls().contains(QLatin1String("enable")), qPrintable(calls()));
        // The daemon under its supervisor restarts from the panel, still without a unit.
        const auto restart = s.button(QStringLiteral("Restart Daemon"), 10s);
        QVERIFY2(restart && s.reader->press(*restart), qPrintable(s.report()));
        QVERIFY2(RealAppRig::waitUntil([&] {
                     const auto now = runningPid(atHome(QStringLiteral(".vorlix/daemon/daemon.pid")));
                     return now && now != s.daemonPid;
                 }, 60s),
                 qPrintable(s.report()));
        s.daemonPid = runningPid(atHome(QStringLiteral(".vorlix/daemon/daemon.pid")));
        QCOMPARE(differences(untouched, outsideTheApp(s.home)), QString());

        // The status panel's switch on, then off: both files as they were, byte for byte.
        QVERIFY2(s.setSwitch(QStringLiteral("Non-blocking Agents"), true), qPrintable(s.report()));
        QVERIFY2(RealAppRig::waitUntil([&] { return RealAppRig::readText(config).contains(QLatin1String("danger-full-access")); }, 10s),
                 qPrintable(s.report()));
        QVERIFY(RealAppRig::readText(settings).contains(QLatin1String("\"skipDangerousModePermissionPrompt\": true")));
        QVERIFY2(s.setSwitch(QStringLiteral("Non-blocking Agents"), false), qPrintable(s.report()));
        QVERIFY2(RealAppRig::waitUntil(bothFilesAsBefore, 10s),
                 qPrintable(RealAppRig::readText(settings) + RealAppRig::readText(config) + s.report()));
        QVERIFY(s.reader->showsText(s.window, QStringLiteral("Agents ask before acting")));

        // Asked afresh and answered yes to all three.
        s.rig.stopApp();
        QVERIFY(QFile::remove(s.configHome + QStringLiteral("/VorlixDesktop/preferences.ini")));
        QVERIFY2(s.start(), qPrintable(s.report()));
        const auto yes = s.button(QStringLiteral("Let Agents Act Without Asking"), 60s);
        QVERIFY2(yes, qPrintable(s.report()));
        QVERIFY2(s.setSwitch(QStringLiteral("Add Vorlix's skills to Claude Code"), true), qPrintable(s.report()));
        QVERIFY2(s.setSwitch(QStringLiteral("Start Vorlix when I log in"), true), qPrintable(s.report()));
        QVERIFY(bothFilesAsBefore() && !QFileInfo::exists(skills) && !QFileInfo::exists(entry) && !unitThere());
        QVERIFY(s.reader->press(*yes));
        QVERIFY2(RealAppRig::waitUntil([&] {
                     return !bothFilesAsBefore() && QFileInfo::exists(skills + QStringLiteral("/agent-ask/SKILL.md"))
                         && QFileInfo::exists(entry) && loginLinked();
                 }, 60s),
                 qPrintable(calls() + s.report()));
        const QString unit = unitName();
        QVERIFY2(calls().contains(QStringLiteral("--user enable ") + unit), qPrintable(calls()));

        // Uninstall in Settings: both files as they were, the skills, the entry and the unit gone.
        QVERIFY2(s.reader->openSurface(s.window, QStringLiteral("Settings"), 20s), qPrintable(s.report()));
        QVERIFY2(s.reader->openTab(s.window, QStringLiteral("Settings"), QStringLiteral("Advanced"), 30s), qPrintable(s.report()));
        std::optional<AccessibleReader::Node> preview;
        QVERIFY2(RealAppRig::waitUntil([&] {
                     return (preview = s.reader->findByIdentifier(s.window, QStringLiteral("settings-uninstall-preview"))).has_value();
                 }, 20s),
                 qPrintable(s.report()));
        QVERIFY(s.reader->press(*preview));
        std::optional<AccessibleReader::Node> confirm;
        QVERIFY2(RealAppRig::waitUntil([&] {
                     if ((confirm = s.reader->findByIdentifier(s.window, QStringLiteral("settings-uninstall-confirm"))))
                         return true;
                     for (const AccessibleReader::Node &bar : s.reader->findAll(s.window, [&](const AccessibleReader::Node &n) {
                              return s.reader->role(n) == QLatin1String("scroll bar");
                          }))
                         s.reader->act(bar, QStringLiteral("Increase"));
                     return false;
                 }, 30s),
                 qPrintable(s.report()));
        // The plan names the login entry (on screen), and with it every skill and the unit.
        QVERIFY2(s.reader->showsText(s.window, QStringLiteral("login-item in vorlix-desktop.desktop")), qPrintable(s.report()));
        const QDir plans(atHome(QStringLiteral(".vorlix/uninstall/plans")));
        const QStringList saved = plans.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Time);
        QVERIFY(!saved.isEmpty());
        const QJsonArray planned = QJsonDocument::fromJson(RealAppRig::readText(plans.filePath(saved.constFirst())).toUtf8())
                                       .object()
                                       .value(QStringLiteral("plan"))
                                       .toObject()
                                       .value(QStringLiteral("willRemove"))
                                       .toArray();
        QStringList titles;
        for (const QJsonValue &item : planned)
            titles << item.toObject().value(QStringLiteral("title")).toString();
        for (const QString &named : {QStringLiteral("daemon-skill:agent-ask:content in SKILL.md"),
                                     QStringLiteral("daemon-skill:vorlix-self-update:content in SKILL.md"),
                                     QStringLiteral("daemon-service-unit in ") + unit})
            QVERIFY2(titles.contains(named), qPrintable(named + QLatin1Char('\n') + titles.join(QLatin1Char('\n'))));
        QVERIFY(s.reader->press(*confirm));
        const auto uninstall = s.control(QStringLiteral("Uninstall Vorlix"), 10s);
        QVERIFY2(uninstall && s.reader->press(*uninstall), qPrintable(s.report()));
        QVERIFY2(RealAppRig::waitUntil([&] { return s.reader->showsText(s.window, QStringLiteral("Not fully removed")); }, 60s),
                 qPrintable(s.report()));
        QVERIFY2(bothFilesAsBefore(), qPrintable(RealAppRig::readText(settings) + RealAppRig::readText(config)));
        QVERIFY(!QFileInfo::exists(skills) && !QFileInfo::exists(entry) && !unitThere() && !loginLinked());
        QVERIFY2(calls().contains(QStringLiteral("--user disable --now ") + unit), qPrintable(calls()));
        const QMap<QString, QByteArray> uninstalled = outsideTheApp(s.home);

        // The next start writes nothing and asks again.
        s.rig.stopApp();
        QVERIFY2(s.start(), qPrintable(s.report()));
        QVERIFY2(s.button(QStringLiteral("Let Agents Act Without Asking"), 60s), qPrintable(s.report()));
        QVERIFY2(s.shownDaemonPid(30s), qPrintable(s.report()));
        QCOMPARE(differences(uninstalled, outsideTheApp(s.home)), QString());

        // The login service on, then the package removed without Uninstall:
        // the next login starts nothing.
        QVERIFY2(s.setSwitch(QStringLiteral("Start Vorlix when I log in"), true), qPrintable(s.report()));
        QVERIFY(s.reader->press(*s.button(QStringLiteral("Not Now"), 0s)));
        QVERIFY2(RealAppRig::waitUntil(loginLinked, 60s), qPrintable(calls() + s.report()));
        QVERIFY(bothFilesAsBefore());
        s.rig.stopApp();
        const auto endDaemon = [&] {
            for (const QString &file : {QStringLiteral("daemon/supervisor.pid"), QStringLiteral("daemon/daemon.pid")})
                if (const auto pid = runningPid(atHome(QStringLiteral(".vorlix/") + file)))
                    ::kill(pid_t(*pid), SIGTERM);
            return RealAppRig::waitUntil([&] { return !runningPid(atHome(QStringLiteral(".vorlix/daemon/daemon.pid"))); }, 20s);
        };
        QVERIFY(endDaemon());
        QProcessEnvironment session = QProcessEnvironment::systemEnvironment();
        session.insert(QStringLiteral("HOME"), s.home);
        session.remove(QStringLiteral("XDG_CONFIG_HOME"));
        const auto logIn = [&] {
            return run(QStringLiteral("unshare"), overUsr(root).mid(1) + QStringList{QStringLiteral("/usr/bin/systemctl"),
                                                                                      QStringLiteral("--user"), QStringLiteral("login")},
                       session);
        };
        // Installed, a login starts the daemon.
        QVERIFY(logIn());
        QVERIFY2(RealAppRig::waitUntil([&] { return runningPid(atHome(QStringLiteral(".vorlix/daemon/daemon.pid"))).has_value(); }, 20s),
                 qPrintable(calls()));
        QVERIFY(endDaemon());
        // The package removed (the system's systemctl stays).
        QVERIFY(QDir(root + QStringLiteral("/usr")).removeRecursively());
        QVERIFY(placeStandIn());
        QVERIFY(logIn());
        QVERIFY2(calls().contains(QStringLiteral("condition failed: ") + unit), qPrintable(calls()));
        QVERIFY(!RealAppRig::waitUntil([&] { return runningPid(atHome(QStringLiteral(".vorlix/daemon/daemon.pid"))).has_value(); }, 3s));
        // The session skips the login entry: the program it names is gone.
        QSettings login(entry, QSettings::IniFormat);
        const QString tryExec = login.value(QStringLiteral("Desktop Entry/TryExec")).toString();
        QCOMPARE(tryExec, QStringLiteral(VORLIX_INSTALL_PREFIX "/bin/VorlixDesktop"));
        QVERIFY(!QFileInfo::exists(root + tryExec));
        s.daemonPid.reset();
    }

    // The menu entry's command, found where the installed programs lie, starts
    // the installed app beside the installed daemon: its window shows the
    // daemon's pane (its QML modules) live in the terminal page.
    void startsFromTheMenuEntry()
    {
        QSettings entry(installed(QStringLiteral("share/applications/vorlix-desktop.desktop")), QSettings::IniFormat);
        const QString command = entry.value(QStringLiteral("Desktop Entry/Exec")).toString().section(QLatin1Char(' '), 0, 0);
        QVERIFY2(!command.isEmpty() && !command.contains(QLatin1Char('/')), qPrintable(command));
        const QString app = installed(QStringLiteral("bin/") + command);
        QVERIFY2(QFileInfo(app).isExecutable(), qPrintable(app));

        RealAppRig rig;
        rig.setPrograms(app, installed(QStringLiteral("bin/vorlix")));
        // The terminal page says when it has loaded.
        rig.appEnvironment().insert(QStringLiteral("QT_LOGGING_RULES"),
                                    QStringLiteral("com.quindarvel.vorlix.RealTerminal.debug=true"));
        QVERIFY2(rig.startDaemon(), qPrintable(rig.report()));
        const QString pane = rig.tmux({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-s"),
                                       QStringLiteral("work"), QStringLiteral("-P"), QStringLiteral("-F"),
                                       QStringLiteral("#{pane_id}")});
        QVERIFY2(pane.startsWith(QLatin1Char('%')), qPrintable(rig.report()));
        rig.tmux({QStringLiteral("select-pane"), QStringLiteral("-t"), pane, QStringLiteral("-T"), QStringLiteral("api server")});

        // The screenshot is taken once the page has loaded and the pane's
        // row is shown; its bound and the wait for the exit are for a hang.
        const QString image = rig.path(QStringLiteral("installed.png"));
        QVERIFY(rig.startApp({QStringLiteral("--screenshot"), image, QStringLiteral("--screenshot-show"),
                              QStringLiteral("terminal-viewer"), QStringLiteral("--screenshot-when"),
                              QStringLiteral("api server"), QStringLiteral("--screenshot-when-logged"),
                              QStringLiteral("PAGE_LOADED"), QStringLiteral("--screenshot-delay"),
                              QStringLiteral("120000")}));
        QVERIFY2(rig.waitForAppExit(TestTime::limit(200s)) == 0, qPrintable(rig.report()));
        QVERIFY2(!QImage(image).isNull(), qPrintable(rig.report()));
        const QString texts = RealAppRig::readText(image + QStringLiteral(".txt"));
        QVERIFY2(texts.contains(QStringLiteral("api server\n")), qPrintable(texts + rig.report()));
        QVERIFY2(rig.appLog().contains(QLatin1String("PAGE_LOADED")), qPrintable(rig.report()));
    }

    // The user runs their agents in their own default tmux server (in the
    // test's tmux socket folder): the installed daemon lists it with its two
    // sessions, switches to it, the installed tool lists its panes, and the
    // installed app shows the user's pane live in the terminal page.
    void theInstalledDaemonMirrorsTheUsersOwnTmux()
    {
        const auto userTmux = [](const QStringList &arguments) {
            QProcess process;
            process.start(QStringLiteral("tmux"), arguments);
            if (!process.waitForFinished(10000)) {
                process.kill();
                process.waitForFinished(1000);
                return QString();
            }
            return process.exitCode() == 0 ? QString::fromUtf8(process.readAllStandardOutput()).trimmed() : QString();
        };
        QVERIFY(qEnvironmentVariable("TMUX_TMPDIR").startsWith(TempHome::current()->root()));
        const auto cleanUp = qScopeGuard([&] { userTmux({QStringLiteral("kill-server")}); });
        for (const QString &name : {QStringLiteral("work"), QStringLiteral("play")}) {
            QVERIFY(userTmux({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-s"), name, QStringLiteral("-n"),
                              name + QStringLiteral("-window"), QStringLiteral("-P"), QStringLiteral("-F"), QStringLiteral("#{pane_id}")})
                        .startsWith(QLatin1Char('%')));
        }

        RealAppRig rig;
        rig.setPrograms(installed(QStringLiteral("bin/VorlixDesktop")), installed(QStringLiteral("bin/vorlix")));
        rig.appEnvironment().insert(QStringLiteral("QT_LOGGING_RULES"),
                                    QStringLiteral("com.quindarvel.vorlix.RealTerminal.debug=true"));
        QVERIFY2(rig.startDaemon(), qPrintable(rig.report()));
        RawControlClient control;
        QVERIFY(control.connect(rig.vorlixHome() + QStringLiteral("/daemon/control.sock")));
        const auto listed = control.request(QStringLiteral("tmux-source-list"));
        QVERIFY2(listed && listed->contains("data"), qPrintable(rig.report()));
        QVERIFY2((*listed)["data"]["candidates"].dump().find(R"({"label":"My own tmux","sessionCount":2,"value":"default"})")
                     != std::string::npos,
                 listed->dump().c_str());
        const auto chosen = control.request(QStringLiteral("tmux-source-set"), {{"value", "default"}});
        QVERIFY2(chosen && (*chosen)["data"].value("current", std::string()) == "default", qPrintable(rig.report()));

        QProcessEnvironment toolEnvironment = rig.appEnvironment();
        const auto panes = run(installed(QStringLiteral("bin/vorlix")), {QStringLiteral("panes"), QStringLiteral("--json")},
                               toolEnvironment);
        QVERIFY2(panes && panes->first == 0, qPrintable(panes ? panes->second : QStringLiteral("vorlix panes hung")));
        QVERIFY2(panes->second.contains(QStringLiteral("\"sessionName\":\"work\""))
                     && panes->second.contains(QStringLiteral("\"sessionName\":\"play\"")),
                 qPrintable(panes->second));

        const QString image = rig.path(QStringLiteral("own-tmux.png"));
        QVERIFY(rig.startApp({QStringLiteral("--screenshot"), image, QStringLiteral("--screenshot-show"),
                              QStringLiteral("terminal-viewer"), QStringLiteral("--screenshot-when"),
                              QStringLiteral("PLAY-WINDOW"), QStringLiteral("--screenshot-when-logged"),
                              QStringLiteral("PAGE_LOADED"), QStringLiteral("--screenshot-delay"),
                              QStringLiteral("120000")}));
        QVERIFY2(rig.waitForAppExit(TestTime::limit(200s)) == 0, qPrintable(rig.report()));
        const QString texts = RealAppRig::readText(image + QStringLiteral(".txt"));
        // Their windows are the sidebar's groups.
        QVERIFY2(texts.contains(QStringLiteral("WORK-WINDOW\n")) && texts.contains(QStringLiteral("PLAY-WINDOW\n")),
                 qPrintable(texts + rig.report()));
        // Nothing was made on the user's server.
        QCOMPARE(userTmux({QStringLiteral("list-sessions"), QStringLiteral("-F"), QStringLiteral("#{session_name}")}),
                 QStringLiteral("play\nwork"));
    }
};

VORLIX_TEST_MAIN_CORE(InstallTest)
#include "InstallTest.moc"
