#include "support/RealUserHome.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <AgentPermissionCore/AgentPermissionInstaller.h>
#include <DesktopIsolationCore/DesktopIsolation.h>
#include <TrackedMutationCore/InstallManifest.h>
#include <WireCore/TomlRootTable.h>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

struct ToolRun {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

ToolRun tool(const QStringList &arguments)
{
    QProcess process;
    process.start(qEnvironmentVariable("VORLIX_DAEMON_BIN"), arguments);
    ToolRun run;
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(2000);
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

QStringList ids(const nlohmann::json &items)
{
    QStringList out;
    for (const auto &item : items)
        out << QString::fromStdString(item["key"].get<std::string>()).section(QLatin1Char('|'), 0, 0);
    out.sort();
    return out;
}

nlohmann::json previewed()
{
    const ToolRun preview = tool({QStringLiteral("uninstall"), QStringLiteral("--dry-run"), QStringLiteral("--json")});
    if (preview.status != 0)
        qWarning("%s", preview.err.constData());
    return preview.status == 0 ? nlohmann::json::parse(preview.out.toStdString()) : nlohmann::json();
}

nlohmann::json executed(const nlohmann::json &plan)
{
    const ToolRun run = tool({QStringLiteral("uninstall"), QStringLiteral("--execute"), QStringLiteral("--confirm"),
                              QString::fromStdString(plan["planId"].get<std::string>()), QStringLiteral("--json")});
    if (run.status != 0)
        qWarning("%s", run.err.constData());
    return run.status == 0 ? nlohmann::json::parse(run.out.toStdString()) : nlohmann::json();
}

// What the app leaves installed: the AppImage, the daemon's tool, its user
// service's unit.
struct Runtime {
    QString app = TempHome::current()->home() + QStringLiteral("/Applications/VorlixDesktop.AppImage");
    QString tool = TempHome::current()->vorlixHome() + QStringLiteral("/bin");
    QString unit = TempHome::current()->path(QStringLiteral("xdg/config/systemd/user/"))
        + DesktopIsolation::scopedLaunchLabel(TempHome::current()->vorlixHome(), TempHome::current()->home())
        + QStringLiteral(".service");
};

} // namespace

// The install manifest as its other reader, the daemon tool's uninstall, sees
// it: the agents' permission mode switched on by the app is previewed and put
// back by the reference tool, which checks each value against its recorded
// hash with a JSON writer of its own; a value the user changed since is kept.
// In a real user's home the edits go back through the dotfiles' links and
// keep what the user wrote since; "fully removed" only when nothing of the
// product is left, and the closing text names what is.
class ManifestRoundTripTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each case starts from an empty home.
    void init()
    {
        const QString home = TempHome::current()->home();
        QVERIFY(QDir(home).removeRecursively());
        QVERIFY(QDir().mkpath(TempHome::current()->vorlixHome()));
    }

    void theUninstallReadsAndUndoesTheRecordedEdits()
    {
        const QString home = TempHome::current()->home();
        const QString settings = home + QStringLiteral("/.claude/settings.json");
        const QString config = home + QStringLiteral("/.codex/config.toml");
        writeFile(settings, R"({"model": "opus", "permissions": {"defaultMode": "plan"}})");
        writeFile(config, "model = \"o3\"\napproval_policy = \"on-request\"\n[profiles.safe]\nsandbox_mode = \"read-only\"");
        AgentPermissionInstaller::ensureEnabled(home);
        const QString manifest = TempHome::current()->vorlixHome() + QStringLiteral("/install-manifest.json");
        QCOMPARE(InstallManifest::decode(readFile(manifest)).mutations.size(), 8);

        // The user changes one of the values afterwards.
        writeFile(config, readFile(config).replace("sandbox_mode = \"danger-full-access\"", "sandbox_mode = \"workspace-write\""));

        const ToolRun preview = tool({QStringLiteral("uninstall"), QStringLiteral("--dry-run"), QStringLiteral("--json")});
        QVERIFY2(preview.status == 0, preview.err.constData());
        const auto plan = nlohmann::json::parse(preview.out.toStdString());
        // Claude's settings go back whole from their backup, which goes too;
        // Codex's configuration, changed since, gets the app's values back one
        // by one and keeps its backup, whose bytes it no longer holds.
        QCOMPARE(ids(plan["willRemove"]), (QStringList{"claude-permissions-default-mode", "claude-settings-backup",
                                                       "claude-settings-file", "claude-skip-dangerous-prompt",
                                                       "codex-approval-policy", "codex-config-file"}));
        QCOMPARE(ids(plan["retained"]), (QStringList{"codex-config-backup", "codex-sandbox-mode"}));

        const QString planId = QString::fromStdString(plan["planId"].get<std::string>());
        QCOMPARE(tool({QStringLiteral("uninstall"), QStringLiteral("--execute"), QStringLiteral("--confirm"),
                       QStringLiteral("not-the-plan"), QStringLiteral("--json")}).status, 2);
        const ToolRun execution = tool({QStringLiteral("uninstall"), QStringLiteral("--execute"), QStringLiteral("--confirm"),
                                        planId, QStringLiteral("--json")});
        QVERIFY2(execution.status == 0, execution.err.constData());
        QCOMPARE(nlohmann::json::parse(execution.out.toStdString())["fullyClean"].get<bool>(), false);

        // Back as the user had it, but for the value the user changed.
        QVERIFY(nlohmann::json::parse(readFile(settings).toStdString())
                == nlohmann::json::parse(R"({"model": "opus", "permissions": {"defaultMode": "plan"}})"));
        QCOMPARE(readFile(config), QByteArray("model = \"o3\"\napproval_policy = \"on-request\"\nsandbox_mode = \"workspace-write\"\n"
                                              "[profiles.safe]\nsandbox_mode = \"read-only\""));
        QVERIFY(!QFile::exists(settings + QStringLiteral(".vorlix-backup")));
        QCOMPARE(readFile(home + QStringLiteral("/.codex/config.toml.vorlix-backup")),
                 QByteArray("model = \"o3\"\napproval_policy = \"on-request\"\n[profiles.safe]\nsandbox_mode = \"read-only\""));
        const InstallManifest left = InstallManifest::decode(readFile(manifest));
        QCOMPARE(left.mutations.size(), 2);
        QCOMPARE(left.mutations.first().id, QStringLiteral("codex-sandbox-mode"));
    }

    // Switched on and uninstalled, the files come back byte for byte: the
    // user's order, indentation, CRLF line ends and byte-order mark, and
    // nothing the app added (no empty "permissions" object).
    void theUninstallGivesTheFilesBackInTheirForm()
    {
        const QString home = TempHome::current()->home();
        const QString settings = home + QStringLiteral("/.claude/settings.json");
        const QString config = home + QStringLiteral("/.codex/config.toml");
        const QByteArray originalSettings("\xEF\xBB\xBF{\r\n    \"zeta\": 1,\r\n    \"model\": \"opus\"\r\n}\r\n");
        const QByteArray originalConfig("model = \"o3\"\r\n[profiles.safe]\r\nsandbox_mode = \"read-only\"\r\n");
        writeFile(settings, originalSettings);
        writeFile(config, originalConfig);
        AgentPermissionInstaller::ensureEnabled(home);

        const nlohmann::json plan = previewed();
        QVERIFY(plan.is_object());
        QCOMPARE(ids(plan["retained"]), QStringList());
        QVERIFY(executed(plan).is_object());
        QCOMPARE(readFile(settings), originalSettings);
        QCOMPARE(readFile(config), originalConfig);
    }

    void aRealUsersHomeComesBackThroughItsLinks()
    {
        RealUserHome user;
        const QString home = user.home();
        AgentPermissionInstaller::ensureEnabled(home);
        // The user's own setting, added after the switch.
        const QString claude = user.dotfile(QStringLiteral("claude/settings.json"));
        auto settings = nlohmann::json::parse(readFile(claude).toStdString());
        settings["theme"] = "dark";
        writeFile(claude, QByteArray::fromStdString(settings.dump(2)));

        // Claude's settings, changed since, keep their backup (its bytes do
        // not go back): the end says it is still there.
        const nlohmann::json plan = previewed();
        QVERIFY(plan.is_object());
        QCOMPARE(ids(plan["retained"]), QStringList{"claude-settings-backup"});
        const nlohmann::json done = executed(plan);
        QVERIFY(done.is_object());
        QVERIFY(!done["fullyClean"].get<bool>());
        QVERIFY2(QString::fromStdString(done["completion"].get<std::string>()).contains(user.claudeSettings() + QStringLiteral(".vorlix-backup")),
                 done.dump().c_str());

        QCOMPARE(user.brokenLinks(), QStringList());
        QCOMPARE(user.secretsReadableByOthers(), QStringList());
        const auto after = nlohmann::json::parse(readFile(claude).toStdString());
        QVERIFY(after["permissions"]["defaultMode"] == "plan");
        QVERIFY(!after.contains("skipDangerousModePermissionPrompt"));
        QVERIFY(after["theme"] == "dark");
        QVERIFY(after["env"]["ANTHROPIC_API_KEY"] == RealUserHome::secret);
        QCOMPARE(RealUserHome::modeOf(claude), 0600);

        const QString codex = user.dotfile(QStringLiteral("codex/config.toml"));
        QCOMPARE(RealUserHome::modeOf(codex), 0600);
        const std::optional<TomlRootTable> config = TomlRootTable::parse(QString::fromUtf8(readFile(codex)));
        QVERIFY(config);
        QCOMPARE(config->entry(QStringLiteral("approval_policy"))->valueText, QStringLiteral("\"on-request\""));
        QVERIFY(!config->entry(QStringLiteral("sandbox_mode")));
        // Codex, untouched since, is the user's file again, the comment on
        // the line the app replaced included.
        QCOMPARE(readFile(codex), RealUserHome::codexConfigText);
        QCOMPARE(readFile(user.claudeSettings() + QStringLiteral(".vorlix-backup")), RealUserHome::claudeSettingsText);
        QVERIFY(!QFile::exists(user.codexConfig() + QStringLiteral(".vorlix-backup")));
    }

    // The skills the daemon's tool writes into Claude Code's folder are
    // recorded with what they replaced: the uninstall takes them and the
    // folders made for them away, and gives a skill of the user's by the same
    // name back as it was.
    void theSkillsGoAndTheUsersOwnComesBack()
    {
        const QString skills = TempHome::current()->home() + QStringLiteral("/.claude/skills");
        const QByteArray mine("---\nname: agent-ask\ndescription: mine\n---\n\nMy own way of asking.\n");
        writeFile(skills + QStringLiteral("/agent-ask/SKILL.md"), mine);
        const ToolRun sync = tool({QStringLiteral("skills"), QStringLiteral("sync")});
        QVERIFY2(sync.status == 0, sync.err.constData());
        const QStringList names{"vorlix-ports", "agent-ask", "lantern-await", "send-file", "task-board", "zadi-roride",
                                "crew-extend", "vorlix-self-update"};
        for (const QString &name : names)
            QVERIFY2(QFile::exists(skills + QLatin1Char('/') + name + QStringLiteral("/SKILL.md")), qPrintable(name));
        QVERIFY(readFile(skills + QStringLiteral("/agent-ask/SKILL.md")) != mine);

        const nlohmann::json plan = previewed();
        QVERIFY(plan.is_object());
        QCOMPARE(ids(plan["retained"]), QStringList());
        const QStringList planned = ids(plan["willRemove"]);
        for (const QString &name : names)
            QVERIFY2(planned.contains(QStringLiteral("daemon-skill:") + name + QStringLiteral(":content")), qPrintable(name));
        QCOMPARE(planned.count(QStringLiteral("made-folder")), 7);
        const nlohmann::json done = executed(plan);
        QVERIFY(done.is_object());
        QVERIFY2(done["fullyClean"].get<bool>(), done.dump().c_str());
        QCOMPARE(QDir(skills).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{"agent-ask"});
        QCOMPARE(readFile(skills + QStringLiteral("/agent-ask/SKILL.md")), mine);
    }

    // The plan keeps the app, the daemon's tool and its service while they
    // are there; the end says what went and what remains, and "fully clean"
    // only when nothing does.
    void fullyCleanOnlyWhenNothingRemains_data()
    {
        QTest::addColumn<QString>("left");  // "" when nothing is installed
        QTest::newRow("nothing else installed") << QString();
        QTest::newRow("the app") << QStringLiteral("app");
        QTest::newRow("the daemon's tool") << QStringLiteral("tool");
        QTest::newRow("the user service") << QStringLiteral("service");
    }
    void fullyCleanOnlyWhenNothingRemains()
    {
        QFETCH(QString, left);
        const QString home = TempHome::current()->home();
        writeFile(home + QStringLiteral("/.claude/settings.json"), R"({"model": "opus"})");
        AgentPermissionInstaller::ensureEnabled(home);
        const Runtime runtime;
        const QString path = left == QLatin1String("app") ? runtime.app
            : left == QLatin1String("tool")               ? runtime.tool + QStringLiteral("/vorlix")
            : left == QLatin1String("service")            ? runtime.unit
                                                          : QString();
        if (!path.isEmpty())
            writeFile(path, "installed");

        const nlohmann::json plan = previewed();
        QVERIFY(plan.is_object());
        const QStringList retained = ids(plan["retained"]);
        QCOMPARE(retained, left.isEmpty() ? QStringList() : QStringList{QStringLiteral("runtime:") + left});
        const nlohmann::json done = executed(plan);
        QVERIFY(done.is_object());
        QCOMPARE(done["fullyClean"].get<bool>(), left.isEmpty());
        const QString completion = QString::fromStdString(done["completion"].get<std::string>());
        if (!left.isEmpty()) {
            const QString named = left == QLatin1String("tool") ? runtime.tool : path;
            QVERIFY2(completion.contains(named), qPrintable(completion));
        }
        QVERIFY(QFileInfo::exists(path) || path.isEmpty());
        QFile::remove(runtime.unit);
    }
};

VORLIX_TEST_MAIN_CORE(ManifestRoundTripTest)
#include "ManifestRoundTripTest.moc"
