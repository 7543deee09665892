#include "support/FullDisk.h"
#include "support/RealUserHome.h"
#include "support/TestMain.h"

#include <AgentPermissionCore/AgentPermissionInstaller.h>
#include <AgentPermissionCore/AgentSettingsError.h>
#include <TrackedMutationCore/InstallManifest.h>
#include <TrackedMutationCore/MutationJson.h>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

Q_DECLARE_METATYPE(AgentSettingsError::Kind)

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
// kept from before the first edit (and no edit without one), the files'
// own form kept, and Codex's root table edited alone.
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
        // The backup's record keeps the hash of the settings' text, never the text.
        const auto backup = record(QStringLiteral("claude-settings-backup"));
        QCOMPARE(backup->after.value, MutationValue::null());
        QCOMPARE(backup->after.hash, MutationJson::hash(MutationValue::string(QString::fromUtf8(originalSettings))));
        QCOMPARE(record(QStringLiteral("codex-approval-policy"))->after.value, MutationValue::string("\"never\""));
        QCOMPARE(record(QStringLiteral("codex-sandbox-mode"))->after.value, MutationValue::string("\"danger-full-access\""));
        QCOMPARE(record(QStringLiteral("codex-config-backup"))->target, configBackup());

        // Off puts back what on changed, in both files, byte for byte; each
        // backup goes once its bytes are back, each record with its change.
        AgentPermissionInstaller::disable(base());
        QVERIFY(!AgentPermissionInstaller::isEnabled(base()));
        QVERIFY(!AgentPermissionInstaller::isRecorded(base()));
        QCOMPARE(readFile(settings()), originalSettings);
        QCOMPARE(readFile(config()), originalConfig);
        QVERIFY(!QFile::exists(settingsBackup()) && !QFile::exists(configBackup()));
        QVERIFY(!QFile::exists(manifestPath()));

        // A second cycle backs the files up afresh and puts them back again.
        AgentPermissionInstaller::ensureEnabled(base());
        QVERIFY(AgentPermissionInstaller::isRecorded(base()));
        QCOMPARE(readFile(settingsBackup()), originalSettings);
        QCOMPARE(readFile(configBackup()), originalConfig);
        QCOMPARE(manifest().mutations.size(), 8);
        AgentPermissionInstaller::disable(base());
        QCOMPARE(readFile(settings()), originalSettings);
        QCOMPARE(readFile(config()), originalConfig);
    }

    // A change the user makes while the mode is on outlives the next
    // start's switching on again and the way back: off puts back only the
    // app's values, and keeps the backup, whose bytes do not go back.
    void theUsersChangeWhileOnOutlivesTheNextStart()
    {
        const QByteArray original = "{\n  \"model\": \"opus\"\n}\n";
        writeFile(settings(), original);
        AgentPermissionInstaller::ensureEnabled(base());
        auto edited = parse(readFile(settings()));
        edited["theme"] = "dark";
        writeFile(settings(), QByteArray::fromStdString(edited.dump(2)));
        AgentPermissionInstaller::ensureEnabled(base());
        AgentPermissionInstaller::disable(base());
        QVERIFY(parse(readFile(settings())) == nlohmann::json::parse(R"({"model": "opus", "theme": "dark"})"));
        QCOMPARE(readFile(settingsBackup()), original);
    }

    // The user's own lines come back with their comments: at once when the
    // file is as the switch left it, and from the backup when the user has
    // changed the file since (their change kept, the backup kept too, as it
    // was not given back); over several cycles the first original holds.
    void theUsersLinesComeBackWithTheirComments_data()
    {
        QTest::addColumn<QByteArray>("edit");      // the user's change while on: "" none
        QTest::addColumn<QByteArray>("expected");  // the configuration after off
        QTest::addColumn<bool>("backupKept");
        const QByteArray original = "model = \"o3\"\napproval_policy = \"on-request\"   # ask me for anything risky\n"
                                    "[profiles.fast]\nmodel = \"o4-mini\"\n";
        QTest::newRow("unchanged since") << QByteArray() << original << false;
        QTest::newRow("the user's change since")
            << QByteArray("model = \"o5\"")
            << QByteArray("model = \"o5\"\napproval_policy = \"on-request\"   # ask me for anything risky\n"
                          "[profiles.fast]\nmodel = \"o4-mini\"\n")
            << true;
    }
    void theUsersLinesComeBackWithTheirComments()
    {
        QFETCH(QByteArray, edit);
        QFETCH(QByteArray, expected);
        QFETCH(bool, backupKept);
        const QByteArray original = "model = \"o3\"\napproval_policy = \"on-request\"   # ask me for anything risky\n"
                                    "[profiles.fast]\nmodel = \"o4-mini\"\n";
        writeFile(config(), original);
        for (int cycle = 0; cycle < 2; ++cycle) {
            AgentPermissionInstaller::ensureEnabled(base());
            QVERIFY(!readFile(config()).contains("on-request"));
            if (!edit.isEmpty())
                writeFile(config(), readFile(config()).replace("model = \"o3\"", edit));
            AgentPermissionInstaller::disable(base());
            QCOMPARE(readFile(config()), expected);
            QCOMPARE(QFile::exists(configBackup()), backupKept);
            if (backupKept)
                QCOMPARE(readFile(configBackup()), original);
        }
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
        // Off takes away what on made, the folders too; settings the user
        // removed meanwhile stay away.
        QFile::remove(settings());
        AgentPermissionInstaller::disable(base());
        QVERIFY(!QFileInfo::exists(base() + QStringLiteral("/.claude")));
        QVERIFY(!QFileInfo::exists(base() + QStringLiteral("/.codex")));
        // The user's own mode, set without the switch: off says "default".
        writeFile(settings(), R"({"permissions":{"defaultMode":"bypassPermissions"}})");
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

    // The settings come back in the user's own form: members in their
    // order, line ends, byte-order mark and indentation.
    void settingsKeepTheirForm_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("output");
        QTest::newRow("the user's order")
            << QByteArray("{\n  \"zeta\": 1,\n  \"model\": \"opus\",\n  \"permissions\": {\n    \"ask\": [],\n    \"allow\": []\n  }\n}\n")
            << QByteArray("{\n  \"zeta\": 1,\n  \"model\": \"opus\",\n  \"permissions\": {\n    \"ask\": [],\n    \"allow\": [],\n"
                          "    \"defaultMode\": \"bypassPermissions\"\n  },\n  \"skipDangerousModePermissionPrompt\": true\n}\n");
        QTest::newRow("CRLF line ends")
            << QByteArray("{\r\n  \"model\": \"opus\"\r\n}\r\n")
            << QByteArray("{\r\n  \"model\": \"opus\",\r\n  \"permissions\": {\r\n    \"defaultMode\": \"bypassPermissions\"\r\n  },\r\n"
                          "  \"skipDangerousModePermissionPrompt\": true\r\n}\r\n");
        QTest::newRow("a byte-order mark, four spaces")
            << QByteArray("\xEF\xBB\xBF{\n    \"model\": \"opus\"\n}")
            << QByteArray("\xEF\xBB\xBF{\n    \"model\": \"opus\",\n    \"permissions\": {\n        \"defaultMode\": \"bypassPermissions\"\n"
                          "    },\n    \"skipDangerousModePermissionPrompt\": true\n}");
    }
    void settingsKeepTheirForm()
    {
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, output);
        writeFile(settings(), input);
        AgentPermissionInstaller::ensureEnabled(base());
        QCOMPARE(readFile(settings()), output);
        QCOMPARE(readFile(settingsBackup()), input);
        QVERIFY(AgentPermissionInstaller::isEnabled(base()));
    }

    // A disk with room for the settings but not for their backup: neither
    // file is edited, and the reason says what failed.
    void aBackupThatCannotBeMadeStopsTheEdit()
    {
        const QByteArray original(R"({"model": "opus"})");
        const QByteArray config("model = \"o3\"\n");
        writeFile(settings(), original);
        writeFile(this->config(), config);
        {
            FullDisk full(base(), 0, QStringLiteral("vorlix-backup"));
            try {
                AgentPermissionInstaller::ensureEnabled(base());
                QFAIL("the settings were edited without their backup");
            } catch (const AgentSettingsError &error) {
                QCOMPARE(error.kind(), AgentSettingsError::Kind::BackupFailed);
                QCOMPARE(error.path(), settings());
                QVERIFY2(error.detail().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))), qPrintable(error.detail()));
            }
            QVERIFY(full.refusals() > 0);
        }
        QCOMPARE(readFile(settings()), original);
        QCOMPARE(readFile(this->config()), config);
        QVERIFY(!QFile::exists(settingsBackup()));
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
        QTest::newRow("CRLF line ends")
            << QByteArray("model = \"o3\"\r\n[profiles.fast]\r\nmodel = \"o4-mini\"\r\n")
            << QByteArray("model = \"o3\"\r\napproval_policy = \"never\"\r\nsandbox_mode = \"danger-full-access\"\r\n"
                          "[profiles.fast]\r\nmodel = \"o4-mini\"\r\n")
            << "" << true << "";
        QTest::newRow("a byte-order mark")
            << QByteArray("\xEF\xBB\xBFmodel = \"o3\"\n[profiles.fast]\nmodel = \"o4-mini\"\n")
            << QByteArray("\xEF\xBB\xBFmodel = \"o3\"\napproval_policy = \"never\"\nsandbox_mode = \"danger-full-access\"\n"
                          "[profiles.fast]\nmodel = \"o4-mini\"\n")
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

    // A home as users have them: the agents' files are private links into a
    // dotfiles repository. Switching on edits the linked files and keeps the
    // links, the files' modes, the user's comments, layout and secrets (and
    // a backup no wider than its file); Codex's lines land in the real root
    // table, past a multi-line string with a line like a table's header.
    // Switching off later keeps what the user added meanwhile.
    void aRealUsersHomeKeepsItsLinksSecretsAndLayout()
    {
        RealUserHome user(base(), base() + QStringLiteral("/.vorlix"));
        AgentPermissionInstaller::ensureEnabled(base());

        QCOMPARE(user.brokenLinks(), QStringList());
        QCOMPARE(user.secretsReadableByOthers(), QStringList());
        const QString claude = user.dotfile(QStringLiteral("claude/settings.json"));
        QCOMPARE(RealUserHome::modeOf(claude), 0600);
        const auto on = parse(readFile(claude));
        QVERIFY(on["permissions"]["defaultMode"] == "bypassPermissions");
        QVERIFY(on["env"]["ANTHROPIC_API_KEY"] == RealUserHome::secret);
        QCOMPARE(readFile(settingsBackup()), RealUserHome::claudeSettingsText);
        QCOMPARE(RealUserHome::modeOf(settingsBackup()), 0600);

        const QString codex = user.dotfile(QStringLiteral("codex/config.toml"));
        QCOMPARE(RealUserHome::modeOf(codex), 0600);
        QByteArray expected = RealUserHome::codexConfigText;
        expected.replace("approval_policy = \"on-request\"  # ask before running anything\n\n[profiles.safe]",
                         "\napproval_policy = \"never\"\nsandbox_mode = \"danger-full-access\"\n[profiles.safe]");
        QCOMPARE(readFile(codex), expected);
        QCOMPARE(readFile(configBackup()), RealUserHome::codexConfigText);
        QCOMPARE(RealUserHome::modeOf(configBackup()), 0600);
        const auto approval = record(QStringLiteral("codex-approval-policy"));
        QCOMPARE(approval->before, (MutationState{true, MutationValue::string("\"on-request\"")}));
        QCOMPARE(approval->target, user.codexConfig());

        // The user's own change after the switch.
        auto edited = parse(readFile(claude));
        edited["theme"] = "dark";
        QFile rewritten(claude);
        QVERIFY(rewritten.open(QIODevice::WriteOnly | QIODevice::Truncate));
        rewritten.write(QByteArray::fromStdString(edited.dump()));
        rewritten.close();
        AgentPermissionInstaller::disable(base());
        const auto off = parse(readFile(claude));
        QVERIFY(off["theme"] == "dark");
        QVERIFY(off["permissions"]["defaultMode"] == "plan");
        QVERIFY(!off.contains("skipDangerousModePermissionPrompt"));
        QVERIFY(off["env"]["ANTHROPIC_API_KEY"] == RealUserHome::secret);
        // Codex, untouched since, is the user's file again, comments and all.
        QCOMPARE(readFile(codex), RealUserHome::codexConfigText);
        QVERIFY(!QFile::exists(configBackup()));
        QCOMPARE(user.brokenLinks(), QStringList());
        QCOMPARE(user.secretsReadableByOthers(), QStringList());
    }

    // What cannot be taken apart safely is refused with its reason and left
    // byte for byte: Codex's step after Claude's, so Claude's edit stands.
    void aConfigurationThatCannotBeEditedSafelyIsLeftAlone_data()
    {
        QTest::addColumn<QByteArray>("bytes");  // "fifo", "huge" or the file's text
        QTest::addColumn<AgentSettingsError::Kind>("kind");
        QTest::newRow("not TOML") << QByteArray("model = \"o3\"\napproval_policy =\n") << AgentSettingsError::Kind::NotToml;
        QTest::newRow("not UTF-8") << QByteArray("model = \"\xff\"\n") << AgentSettingsError::Kind::NotToml;
        QTest::newRow("the key taken by a table")
            << QByteArray("model = \"o3\"\n[approval_policy]\nmode = \"ask\"\n") << AgentSettingsError::Kind::CannotPlace;
        QTest::newRow("a named pipe") << QByteArray("fifo") << AgentSettingsError::Kind::Unreadable;
        QTest::newRow("100 MB") << QByteArray("huge") << AgentSettingsError::Kind::Unreadable;
    }
    void aConfigurationThatCannotBeEditedSafelyIsLeftAlone()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(AgentSettingsError::Kind, kind);
        if (bytes == "fifo")
            RealUserHome::placeFifo(config());
        else if (bytes == "huge")
            RealUserHome::placeHugeFile(config());
        else
            writeFile(config(), bytes);
        const QFileInfo before(config());
        try {
            AgentPermissionInstaller::ensureEnabled(base());
            QFAIL("the configuration was taken apart");
        } catch (const AgentSettingsError &error) {
            QCOMPARE(error.kind(), kind);
            QCOMPARE(error.path(), config());
            QVERIFY(!error.detail().isEmpty());
        }
        QVERIFY(AgentPermissionInstaller::isEnabled(base()));
        const QFileInfo after(config());
        QCOMPARE(after.size(), before.size());
        QCOMPARE(after.isFile(), before.isFile());
        if (before.isFile() && before.size() < 1024)
            QCOMPARE(readFile(config()), bytes);
        QVERIFY(!QFile::exists(configBackup()));
        QVERIFY(!record(QStringLiteral("codex-approval-policy")));
    }

    // Claude Code's settings that are no file to read stop the switch at once.
    void settingsThatAreNoFileAreLeftAlone()
    {
        RealUserHome::placeFifo(settings());
        QVERIFY_THROWS_EXCEPTION(AgentSettingsError, AgentPermissionInstaller::ensureEnabled(base()));
        QVERIFY(!AgentPermissionInstaller::isEnabled(base()));
        RealUserHome::placeHugeFile(settings());
        QVERIFY_THROWS_EXCEPTION(AgentSettingsError, AgentPermissionInstaller::disable(base()));
        QCOMPARE(QFileInfo(settings()).size(), 100LL * 1024 * 1024);
        QVERIFY(!QFile::exists(manifestPath()));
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
