#include "AccessibilityDesktop.h"
#include "AccessibleReader.h"
#include "RawControlClient.h"
#include "RealAppRig.h"
#include "support/EnvironmentSkip.h"
#include "support/TempHome.h"
#include "support/TestTime.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTest>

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
