/*
 * Switches on the agents' permission mode in the home that AgentFilesHome::base() picks, then
 * reads back the files to see where the edit and its record landed. One test body serves a plain
 * and an isolated row. The isolation context outlives a row, so init() empties the folders before
 * each one and cleanup() drops the context after it.
 */
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <AgentPermissionCore/AgentPermissionInstaller.h>
#include <DesktopIsolationCore/DesktopIsolation.h>
#include <Routing/AgentFilesHome.h>
#include <TrackedMutationCore/InstallManifest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Whose agent files an instance edits, and where the edit is recorded: an
// isolated instance edits those of its own account home only, and the edit
// lands in the manifest of that same home, never in the isolated instance's
// own (where the home's uninstall would never find it).
class AgentFilesHomeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The plain row leaves a .claude/settings.json in the temporary home, and the isolated row
    // later requires that file to be absent, so leftovers would fail it.
    void init()
    {
        TempHome &temp = *TempHome::current();
        for (const QString &folder : {temp.home() + QStringLiteral("/.claude"), temp.home() + QStringLiteral("/.codex"),
                                      temp.vorlixHome(), temp.path(QStringLiteral("isolated-account")),
                                      temp.path(QStringLiteral("isolated-vorlix"))})
            QDir(folder).removeRecursively();
    }
    // QtTest calls this even when a check has failed; a reset at the end of the test body would be
    // skipped, because a failing QVERIFY returns early.
    void cleanup() { DesktopIsolation::clearContextForTesting(); }

    void anEditIsRecordedInTheManifestOfTheHomeItChanged_data()
    {
        QTest::addColumn<bool>("isolated");
        QTest::newRow("this home's instance") << false;
        QTest::newRow("an isolated instance with a home of its own") << true;
    }
    void anEditIsRecordedInTheManifestOfTheHomeItChanged()
    {
        QFETCH(bool, isolated);
        TempHome &temp = *TempHome::current();
        const QString accountHome = temp.path(QStringLiteral("isolated-account"));
        const QString isolatedVorlixHome = temp.path(QStringLiteral("isolated-vorlix"));
        if (isolated) {
            // The account home and the Vorlix home are separate folders here, so a manifest
            // written to the wrong one shows up.
            DesktopIsolation::Context context;
            context.vorlixHome = isolatedVorlixHome;
            context.accountHome = accountHome;
            context.sealed = true;
            context.stateDirectory = isolatedVorlixHome + QStringLiteral("/desktop-isolated");
            DesktopIsolation::setContextForTesting(context);
        }
        const QString edited = isolated ? accountHome : temp.home();
        QCOMPARE(AgentFilesHome::base(), std::optional<QString>(edited));

        // The installer gets what base() returned, while the checks below use the path worked out
        // by the test itself.
        AgentPermissionInstaller::ensureEnabled(AgentFilesHome::base());
        QVERIFY(AgentPermissionInstaller::isEnabled(edited));
        QFile manifest(edited + QStringLiteral("/.vorlix/install-manifest.json"));
        QVERIFY(manifest.open(QIODevice::ReadOnly));
        // The added slash keeps a sibling from matching: without it, "/tmp/home2/x" would count as
        // inside "/tmp/home".
        for (const MutationRecord &record : InstallManifest::decode(manifest.readAll()).mutations)
            QVERIFY2(record.target.startsWith(edited + QLatin1Char('/')), qPrintable(record.target));
        QVERIFY(!QFileInfo::exists(isolatedVorlixHome + QStringLiteral("/install-manifest.json")));
        if (isolated)
            QVERIFY(!QFileInfo::exists(temp.home() + QStringLiteral("/.claude/settings.json")));
    }
};

VORLIX_TEST_MAIN_CORE(AgentFilesHomeTest)
#include "AgentFilesHomeTest.moc"
