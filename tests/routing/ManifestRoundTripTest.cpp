#include "support/TempHome.h"
#include "support/TestMain.h"

#include <AgentPermissionCore/AgentPermissionInstaller.h>
#include <TrackedMutationCore/InstallManifest.h>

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

} // namespace

// The install manifest as its other reader, the daemon tool's uninstall, sees
// it: the agents' permission mode switched on by the app is previewed and put
// back by the reference tool, which checks each value against its recorded
// hash with a JSON writer of its own; a value the user changed since is kept.
class ManifestRoundTripTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theUninstallReadsAndUndoesTheRecordedEdits()
    {
        const QString home = TempHome::current()->home();
        const QString settings = home + QStringLiteral("/.claude/settings.json");
        const QString config = home + QStringLiteral("/.codex/config.toml");
        writeFile(settings, R"({"model": "opus", "permissions": {"defaultMode": "plan"}})");
        writeFile(config, "model = \"o3\"\napproval_policy = \"on-request\"\n[profiles.safe]\nsandbox_mode = \"read-only\"");
        AgentPermissionInstaller::ensureEnabled(home);
        const QString manifest = TempHome::current()->vorlixHome() + QStringLiteral("/install-manifest.json");
        QCOMPARE(InstallManifest::decode(readFile(manifest)).mutations.size(), 6);

        // The user changes one of the values afterwards.
        writeFile(config, readFile(config).replace("sandbox_mode = \"danger-full-access\"", "sandbox_mode = \"workspace-write\""));

        const ToolRun preview = tool({QStringLiteral("uninstall"), QStringLiteral("--dry-run"), QStringLiteral("--json")});
        QVERIFY2(preview.status == 0, preview.err.constData());
        const auto plan = nlohmann::json::parse(preview.out.toStdString());
        QCOMPARE(ids(plan["willRemove"]), (QStringList{"claude-permissions-default-mode", "claude-settings-backup",
                                                       "claude-skip-dangerous-prompt", "codex-approval-policy",
                                                       "codex-config-backup"}));
        QCOMPARE(ids(plan["retained"]), QStringList{"codex-sandbox-mode"});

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
        QVERIFY(!QFile::exists(home + QStringLiteral("/.codex/config.toml.vorlix-backup")));
        const InstallManifest left = InstallManifest::decode(readFile(manifest));
        QCOMPARE(left.mutations.size(), 1);
        QCOMPARE(left.mutations.first().id, QStringLiteral("codex-sandbox-mode"));
    }
};

VORLIX_TEST_MAIN_CORE(ManifestRoundTripTest)
#include "ManifestRoundTripTest.moc"
