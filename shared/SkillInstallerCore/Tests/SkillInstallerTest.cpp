/*
 * Runs the skill installer against real files in the test's home and, for the sync outcomes,
 * against real shell scripts placed where the daemon's tool belongs. Before each test or data row,
 * init wipes the skill folders, the tool's folders and any isolation context, so a row starts from
 * nothing and writes only what it needs. The install rows then read back the files and the install
 * manifest, while the sync rows compare the mapped outcome. The isolation test swaps in a fake
 * runner to show that no process was asked for.
 */
#include "support/TestMain.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <Platform/ProcessRunner.h>
#include <SkillInstallerCore/SkillInstaller.h>
#include <TrackedMutationCore/InstallManifest.h>

#include <QDir>
#include <QFile>

Q_DECLARE_METATYPE(SkillSyncOutcome)

namespace {

// A file that cannot be opened reads as empty, so comparing with an empty array cannot tell a
// missing file from an empty one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
    file.close();
    // Without this step the script has no execute permission, which the "cannot start" row relies
    // on.
    if (executable)
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The install rows rest on version 1 and this exact text: a recorded 2 is newer, and a file that
// already holds the same text is not owned.
ManagedSkill appSkill()
{
    return ManagedSkill{QStringLiteral("notes"), QStringLiteral("Notes"), 1, QStringLiteral("Keeps notes."),
                        {QStringLiteral("take a note")}, SkillInstallSource::App, QStringLiteral("# Notes\n"), true};
}

} // namespace

// Managed skills in the test's home: the shipped catalogue, the recorded
// version, when the app writes a skill of its own, where the daemon's tool
// is, and how a sync with it ends (its output drained, a time limit, none
// from an isolated instance).
class SkillInstallerTest : public QObject {
    Q_OBJECT

    QString home() const { return QDir::homePath(); }
    QString folder(const QString &id) const { return home() + QStringLiteral("/.claude/skills/") + id; }
    QString tool() const { return qEnvironmentVariable("VORLIX_HOME") + QStringLiteral("/bin/vorlix"); }

private Q_SLOTS:
    void init()
    {
        // These deletes need a scratch home and a VORLIX_HOME set to a scratch folder. The
        // manifest checked later lies in ".vorlix" under the home, so it is cleared between rows
        // only when VORLIX_HOME names that folder.
        QDir(home() + QStringLiteral("/.claude")).removeRecursively();
        QDir(home() + QStringLiteral("/.mossy-lantern")).removeRecursively();
        QDir(qEnvironmentVariable("VORLIX_HOME")).removeRecursively();
        // A failed check returns early from the isolation test and would otherwise leave its
        // context to the tests after it.
        DesktopIsolation::clearContextForTesting();
    }

    void theShippedCatalogue()
    {
        const QList<ManagedSkill> &skills = SkillInstaller::managedSkills();
        QCOMPARE(skills.size(), 8);
        QStringList userFacing;
        for (const ManagedSkill &skill : skills) {
            QCOMPARE(skill.installedBy, SkillInstallSource::Daemon);
            QCOMPARE(skill.version, 1);
            if (skill.userFacing)
                userFacing << skill.id;
        }
        QCOMPARE(userFacing, (QStringList{"vorlix-ports", "agent-ask", "lantern-await", "send-file", "task-board"}));
        // 32 characters: 13 for the command, 3 for "add", 4 for the port, 9 for the quoted name
        // and 3 spaces, so the escaped quotes arrived without backslashes.
        QCOMPARE(skills[0].triggers.last().size(), 32);
        // Finding U+2014 shows that the summary's UTF-8 bytes were decoded into one dash, not into
        // separate characters.
        QVERIFY(skills[1].summary.contains(QChar(0x2014)));

        // Nothing of it is the app's to write.
        SkillInstaller::installBundledSkills(std::nullopt, skills);
        SkillInstaller::reinstall(QStringLiteral("lantern-await"), std::nullopt, skills);
        QVERIFY(!QFile::exists(home() + QStringLiteral("/.claude")));
        QVERIFY(!QFile::exists(home() + QStringLiteral("/.vorlix/install-manifest.json")));
    }

    void recordedVersion_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qlonglong>("version");  // -1: none
        QTest::newRow("plus sign") << QByteArray("+1") << 1LL;
        QTest::newRow("padded") << QByteArray(" 2\n") << 2LL;
        QTest::newRow("negative") << QByteArray("-3") << -3LL;
        QTest::newRow("fraction") << QByteArray("1.0") << -1LL;
        QTest::newRow("hex") << QByteArray("0x1") << -1LL;
        QTest::newRow("empty") << QByteArray("") << -1LL;
        QTest::newRow("word") << QByteArray("one") << -1LL;
        // Twenty digits match the pattern but exceed 9223372036854775807, so it is the conversion
        // that rejects them.
        QTest::newRow("beyond 64 bits") << QByteArray("99999999999999999999") << -1LL;
    }
    void recordedVersion()
    {
        QFETCH(QByteArray, text);
        QFETCH(qlonglong, version);
        writeFile(folder("x") + QStringLiteral("/.vorlix-skill-version"), text);
        const auto read = SkillInstaller::installedVersion(QStringLiteral("x"));
        QCOMPARE(read.has_value(), version != -1);
        if (read)
            QCOMPARE(qlonglong(*read), version);
    }

    // When the app writes a skill of its own, and what it records.
    void appSkillInstall_data()
    {
        QTest::addColumn<bool>("skillFile");       // "SKILL.md" there, with the skill's text
        QTest::addColumn<QByteArray>("version");   // the version file, or null for none
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("owned");
        QTest::newRow("no folder at all") << false << QByteArray() << true << "insert" << true;
        // The write happens because no version is recorded; it is not owned because the same text
        // was there before.
        QTest::newRow("same text, no version") << true << QByteArray() << true << "replace" << false;
        // 2 is not below 1 and SKILL.md exists, so no condition for writing holds.
        QTest::newRow("newer version recorded") << true << QByteArray(" 2\n") << false << "" << false;
        // The missing text outweighs the newer record, which the install then takes from 2 down to
        // 1.
        QTest::newRow("newer version, text gone") << false << QByteArray(" 2\n") << true << "insert" << true;
    }
    void appSkillInstall()
    {
        QFETCH(bool, skillFile);
        QFETCH(QByteArray, version);
        QFETCH(bool, written);
        QFETCH(QString, kind);
        QFETCH(bool, owned);
        const ManagedSkill skill = appSkill();
        if (skillFile)
            writeFile(folder(skill.id) + QStringLiteral("/SKILL.md"), skill.content.toUtf8());
        // A null array means no version file at all; an empty one would create an empty file.
        if (!version.isNull())
            writeFile(folder(skill.id) + QStringLiteral("/.vorlix-skill-version"), version);
        SkillInstaller::installBundledSkills(home(), {skill});
        const QString manifest = home() + QStringLiteral("/.vorlix/install-manifest.json");
        QCOMPARE(QFile::exists(manifest), written);
        if (!written) {
            // Compared with its padding, so even a rewrite to a trimmed 2 would show.
            QCOMPARE(readFile(folder(skill.id) + QStringLiteral("/.vorlix-skill-version")), version);
            return;
        }
        QCOMPARE(readFile(folder(skill.id) + QStringLiteral("/SKILL.md")), skill.content.toUtf8());
        QCOMPARE(readFile(folder(skill.id) + QStringLiteral("/.vorlix-skill-version")), QByteArray("1"));
        InstallManifest m = InstallManifest::decode(readFile(manifest));
        // The folders the first write made are recorded with it.
        const qsizetype folders = m.mutations.removeIf([](const MutationRecord &r) { return r.locator == QLatin1String("$dir"); });
        // From an empty home the first write makes ".claude", "skills" and "notes", hence 3; when
        // the row wrote either file, that chain exists already. The || binds tighter than the ?:,
        // so both tests together choose between 0 and 3.
        QCOMPARE(folders, skillFile || !version.isNull() ? 0 : 3);
        QCOMPARE(m.mutations.size(), 2);
        // Sorted by target: the version file's record comes first.
        QCOMPARE(m.mutations[0].id, QStringLiteral("app-skill:notes:version"));
        const MutationRecord &content = m.mutations[1];
        QCOMPARE(content.id, QStringLiteral("app-skill:notes:content"));
        QCOMPARE(content.kind, kind);
        QCOMPARE(content.owned, owned);
        QCOMPARE(content.multiplicity, (MutationMultiplicity{skillFile ? 1 : 0, 1}));
    }

    void whereTheToolIs()
    {
        const QString primary = tool();
        const QString legacy = home() + QStringLiteral("/.mossy-lantern/bin/mossy-lantern");
        QCOMPARE(SkillInstaller::daemonBinaryPath(), primary);
        writeFile(legacy, "#!/bin/sh\n", true);
        QCOMPARE(SkillInstaller::daemonBinaryPath(), legacy);
        writeFile(primary, "#!/bin/sh\n", true);
        // The legacy file is still there, so this shows that the primary path wins when both
        // exist.
        QCOMPARE(SkillInstaller::daemonBinaryPath(), primary);
    }

    void syncOutcomes_data()
    {
        QTest::addColumn<QByteArray>("script");  // empty: no tool
        QTest::addColumn<bool>("executable");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("code");
        using K = SkillSyncOutcome::Kind;
        // Exits 9 unless the first two arguments are "skills" and "sync"; passed as one joined
        // argument they would leave a trailing space and fail too.
        QTest::newRow("success") << QByteArray("#!/bin/sh\n[ \"$1 $2\" = \"skills sync\" ] || exit 9\nexit 0\n") << true
                                 << int(K::Success) << 0;
        QTest::newRow("exit 3") << QByteArray("#!/bin/sh\nexit 3\n") << true << int(K::NonZeroExit) << 3;
        QTest::newRow("no tool") << QByteArray() << false << int(K::DaemonMissing) << 0;
        QTest::newRow("cannot start") << QByteArray("#!/bin/sh\nexit 0\n") << false << int(K::LaunchFailed) << 0;
        // Megabytes on both pipes: drained, so the tool is never stuck writing.
        QTest::newRow("chatty") << QByteArray("#!/bin/sh\nhead -c 3000000 /dev/zero\nhead -c 3000000 /dev/zero >&2\nexit 0\n")
                                << true << int(K::Success) << 0;
        // exec puts sleep in place of the shell, so ending the tool ends the sleep itself. Its 30
        // seconds are far past the 1.5 second limit.
        QTest::newRow("never ends") << QByteArray("#!/bin/sh\nexec sleep 30\n") << true << int(K::TimedOut) << 0;
    }
    void syncOutcomes()
    {
        QFETCH(QByteArray, script);
        QFETCH(bool, executable);
        QFETCH(int, kind);
        QFETCH(int, code);
        if (!script.isEmpty())
            writeFile(tool(), script, executable);
        SystemProcessRunner runner;
        const SkillSyncOutcome outcome = SkillInstaller::syncDaemonSkillsDetailed(runner, std::chrono::milliseconds(1500));
        QCOMPARE(int(outcome.kind), kind);
        QCOMPARE(outcome.code, code);
        if (outcome.kind == SkillSyncOutcome::Kind::DaemonMissing)
            QCOMPARE(outcome.path, tool());
        // This second run uses the default limit of 120 seconds. The sleeping tool would end by
        // itself after 30 with exit status 0 and count as a success, so that row is left out.
        if (outcome.kind != SkillSyncOutcome::Kind::TimedOut)
            QCOMPARE(SkillInstaller::syncDaemonSkills(runner), kind == int(SkillSyncOutcome::Kind::Success));
    }

    void anIsolatedInstanceRunsNoSync()
    {
        // A working tool is in place, so the refusal cannot be mistaken for a missing tool.
        writeFile(tool(), "#!/bin/sh\nexit 0\n", true);
        DesktopIsolation::Context isolated;
        isolated.vorlixHome = qEnvironmentVariable("VORLIX_HOME");
        isolated.accountHome = home();
        isolated.stateDirectory = home() + QStringLiteral("/state");
        DesktopIsolation::setContextForTesting(isolated);
        FakeProcessRunner runner;
        QCOMPARE(SkillInstaller::syncDaemonSkillsDetailed(runner), SkillSyncOutcome::refused());
        QVERIFY(runner.requests().isEmpty());
        DesktopIsolation::clearContextForTesting();
    }
};

VORLIX_TEST_MAIN_CORE(SkillInstallerTest)
#include "SkillInstallerTest.moc"
