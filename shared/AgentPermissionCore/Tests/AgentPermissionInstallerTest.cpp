#include "support/TestMain.h"

#include <AgentPermissionCore/AgentPermissionInstaller.h>
#include <AgentPermissionCore/AgentSettingsError.h>
#include <TrackedMutationCore/InstallManifest.h>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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

nlohmann::json parse(const QByteArray &bytes) { return nlohmann::json::parse(bytes.toStdString()); }

} // namespace

// The agents' permission mode in their own files under a throwaway base:
// both files switched on and off with their backups and manifest records, a
// settings file that is not a JSON object left byte for byte, the backups
// kept from before the first edit, and Codex's root table edited alone.
class AgentPermissionInstallerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString base() const { return m_dir.path() + QStringLiteral("/home"); }
    QString settings() const { return base() + QStringLiteral("/.claude/settings.json"); }
    QString settingsBackup() const { return base() + QStringLiteral("/.claude/settings.json.vorlix-backup"); }
    QString config() const { return base() + QStringLiteral("/.codex/config.toml"); }
    QString configBackup() const { return base() + QStringLiteral("/.codex/config.toml.vorlix-backup"); }
    QString manifestPath() const { return base() + QStringLiteral("/.vorlix/install-manifest.json"); }
    InstallManifest manifest() const { return InstallManifest::decode(readFile(manifestPath())); }
    std::optional<MutationRecord> record(const QString &id) const
    {
        for (const MutationRecord &r : manifest().mutations)
            if (r.id == id)
                return r;
        return std::nullopt;
    }

private Q_SLOTS:
    void init()
    {
        QDir(base()).removeRecursively();
        QVERIFY(QDir().mkpath(base()));
    }

    void switchingOnAndOffRoundTripsBothFiles()
    {
        const QByteArray originalSettings = R"json({"model": "opus", "permissions": {"allow": ["Bash(ls)"], "defaultMode": "plan"}})json";
        const QByteArray originalConfig = "model = \"o3\"\n\n[profiles.fast]\nmodel = \"o4-mini\"\n";
        writeFile(settings(), originalSettings);
        writeFile(config(), originalConfig);

        AgentPermissionInstaller::ensureEnabled(base());
        QVERIFY(AgentPermissionInstaller::isEnabled(base()));
        const auto on = parse(readFile(settings()));
        QVERIFY(on["permissions"]["defaultMode"] == "bypassPermissions");
        QVERIFY(on["permissions"]["allow"] == nlohmann::json::array({"Bash(ls)"}));
        QVERIFY(on["model"] == "opus");
        QVERIFY(on["skipDangerousModePermissionPrompt"] == true);
        QCOMPARE(readFile(config()), QByteArray("model = \"o3\"\n\napproval_policy = \"never\"\nsandbox_mode = \"danger-full-access\"\n"
                                                 "[profiles.fast]\nmodel = \"o4-mini\"\n"));
        QCOMPARE(readFile(settingsBackup()), originalSettings);
        QCOMPARE(readFile(configBackup()), originalConfig);

        const auto mode = record(QStringLiteral("claude-permissions-default-mode"));
        QVERIFY(mode);
        QCOMPARE(mode->target, settings());
        QCOMPARE(mode->kind, QStringLiteral("replace"));
        QCOMPARE(mode->before, (MutationState{true, MutationValue::string("plan")}));
        QCOMPARE(mode->after.value, MutationValue::string("bypassPermissions"));
        QVERIFY(mode->owned);
        const auto prompt = record(QStringLiteral("claude-skip-dangerous-prompt"));
        QVERIFY(prompt && prompt->kind == QLatin1String("insert") && prompt->owned);
        QCOMPARE(record(QStringLiteral("claude-settings-backup"))->after.value, MutationValue::string(QString::fromUtf8(originalSettings)));
        QCOMPARE(record(QStringLiteral("codex-approval-policy"))->after.value, MutationValue::string("\"never\""));
        QCOMPARE(record(QStringLiteral("codex-sandbox-mode"))->after.value, MutationValue::string("\"danger-full-access\""));
        QCOMPARE(record(QStringLiteral("codex-config-backup"))->target, configBackup());

        const QByteArray configOn = readFile(config());
        AgentPermissionInstaller::disable(base());
        QVERIFY(!AgentPermissionInstaller::isEnabled(base()));
        const auto off = parse(readFile(settings()));
        QVERIFY(off["permissions"]["defaultMode"] == "default");
        QVERIFY(off["skipDangerousModePermissionPrompt"] == true);
        QCOMPARE(readFile(config()), configOn);
        const auto modeOff = record(QStringLiteral("claude-permissions-default-mode"));
        QCOMPARE(modeOff->after.value, MutationValue::string("default"));
        QCOMPARE(modeOff->before, (MutationState{true, MutationValue::string("plan")}));

        // The backups still hold the files from before the first edit.
        AgentPermissionInstaller::ensureEnabled(base());
        QCOMPARE(readFile(settingsBackup()), originalSettings);
        QCOMPARE(readFile(configBackup()), originalConfig);
        QCOMPARE(manifest().mutations.size(), 6);
    }

    void withoutClaudeFolderTheSettingsAreMade()
    {
        AgentPermissionInstaller::ensureEnabled(base());
        QVERIFY(parse(readFile(settings()))
                == nlohmann::json::parse(R"({"permissions":{"defaultMode":"bypassPermissions"},"skipDangerousModePermissionPrompt":true})"));
        QVERIFY(!QFile::exists(settingsBackup()));
        QVERIFY(!QFile::exists(configBackup()));
        QCOMPARE(readFile(config()), QByteArray("approval_policy = \"never\"\nsandbox_mode = \"danger-full-access\""));
        for (const QString &id : {QStringLiteral("claude-permissions-default-mode"), QStringLiteral("claude-skip-dangerous-prompt"),
                                 QStringLiteral("codex-approval-policy"), QStringLiteral("codex-sandbox-mode")}) {
            const auto r = record(id);
            QVERIFY2(r && r->kind == QLatin1String("insert") && r->owned && !r->before.exists, qPrintable(id));
            QCOMPARE(r->multiplicity, (MutationMultiplicity{0, 1}));
        }
        // Off with no settings: only the mode.
        QFile::remove(settings());
        AgentPermissionInstaller::disable(base());
        QVERIFY(parse(readFile(settings())) == nlohmann::json::parse(R"({"permissions":{"defaultMode":"default"}})"));
    }

    // A settings file that is there but is not a JSON object is the user's
    // (mid-edit, say): it is never replaced, on any call.
    void aSettingsFileThatIsNoObjectIsLeftAlone_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("broken JSON") << QByteArray("{\"permissions\": {\"allow\": [\"Bash\"]");
        QTest::newRow("an array") << QByteArray(R"([{"permissions":{"defaultMode":"bypassPermissions"}}])");
        QTest::newRow("a string") << QByteArray("\"on\"");
        QTest::newRow("not UTF-8") << QByteArray("{\"a\": \"\xff\"}");
    }
    void aSettingsFileThatIsNoObjectIsLeftAlone()
    {
        QFETCH(QByteArray, bytes);
        writeFile(settings(), bytes);
        for (int call = 0; call < 2; ++call) {
            QVERIFY_THROWS_EXCEPTION(AgentSettingsError, AgentPermissionInstaller::ensureEnabled(base()));
            QVERIFY_THROWS_EXCEPTION(AgentSettingsError, AgentPermissionInstaller::disable(base()));
        }
        QCOMPARE(readFile(settings()), bytes);
        QVERIFY(!QFile::exists(settingsBackup()));
        QVERIFY(!QFile::exists(config()));
        QVERIFY(!QFile::exists(manifestPath()));
        QVERIFY(!AgentPermissionInstaller::isEnabled(base()));
    }

    void codexEdits_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("approvalBefore");  // "" when absent
        QTest::addColumn<bool>("approvalOwned");
        QTest::addColumn<QString>("sandboxBefore");
        QTest::newRow("root value replaced; a table's own setting stays")
            << QByteArray("approval_policy = \"on-request\"\nmodel = \"o3\"\n[profiles.safe]\nsandbox_mode = \"read-only\"\n")
            << QByteArray("model = \"o3\"\napproval_policy = \"never\"\nsandbox_mode = \"danger-full-access\"\n"
                          "[profiles.safe]\nsandbox_mode = \"read-only\"\n")
            << "\"on-request\"" << true << "";
        QTest::newRow("no tables, ends with a line break")
            << QByteArray("model = \"o3\"\n")
            << QByteArray("model = \"o3\"\n\napproval_policy = \"never\"\nsandbox_mode = \"danger-full-access\"")
            << "" << true << "";
        QTest::newRow("unspaced value already the same")
            << QByteArray("approval_policy=\"never\"\nsandbox_mode = \"danger-full-access\"")
            << QByteArray("approval_policy = \"never\"\nsandbox_mode = \"danger-full-access\"")
            << "\"never\"" << false << "\"danger-full-access\"";
    }
    void codexEdits()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, output);
        QFETCH(QString, approvalBefore);
        QFETCH(bool, approvalOwned);
        QFETCH(QString, sandboxBefore);
        writeFile(config(), input);
        AgentPermissionInstaller::ensureEnabled(base());
        QCOMPARE(readFile(config()), output);
        QCOMPARE(readFile(configBackup()), input);
        const auto approval = record(QStringLiteral("codex-approval-policy"));
        QCOMPARE(approval->before.exists, !approvalBefore.isEmpty());
        QCOMPARE(approval->kind, approvalBefore.isEmpty() ? QStringLiteral("insert") : QStringLiteral("replace"));
        if (!approvalBefore.isEmpty())
            QCOMPARE(approval->before.value, MutationValue::string(approvalBefore));
        QCOMPARE(approval->owned, approvalOwned);
        const auto sandbox = record(QStringLiteral("codex-sandbox-mode"));
        QCOMPARE(sandbox->before.exists, !sandboxBefore.isEmpty());

        // Both lines in place: the second call leaves Codex as it is.
        AgentPermissionInstaller::ensureEnabled(base());
        QCOMPARE(readFile(config()), output);
        QCOMPARE(readFile(configBackup()), input);
    }

    void isEnabledReadsOnlyClaudeSettings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("on") << QByteArray(R"({"permissions":{"defaultMode":"bypassPermissions"}})") << true;
        QTest::newRow("inside a top-level array") << QByteArray(R"([{"permissions":{"defaultMode":"bypassPermissions"}}])") << false;
        QTest::newRow("no permissions") << QByteArray(R"({"defaultMode":"bypassPermissions"})") << false;
        QTest::newRow("default") << QByteArray(R"({"permissions":{"defaultMode":"default"}})") << false;
    }
    void isEnabledReadsOnlyClaudeSettings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, enabled);
        writeFile(settings(), bytes);
        QCOMPARE(AgentPermissionInstaller::isEnabled(base()), enabled);
    }
};

VORLIX_TEST_MAIN_CORE(AgentPermissionInstallerTest)
#include "AgentPermissionInstallerTest.moc"
