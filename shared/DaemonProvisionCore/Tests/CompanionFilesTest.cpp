/*
 * Runs the install, sync, snapshot and restore functions for the daemon's companion files against
 * real files in a temporary home. Each test works in its own subfolders, so none depends on what
 * another left behind. Small helpers plant files, read them back and list a folder, and the checks
 * look at contents, permissions and leftovers as well as at return values.
 */
#include "support/TestMain.h"

#include <DaemonProvisionCore/CompanionFiles.h>
#include <DaemonProvisionCore/FileOperationError.h>

#include <Platform/AtomicFileWriter.h>

#include <QDir>
#include <QFile>

using namespace DaemonProvision;

namespace {

// Tests also call this on a path that already exists, to plant a rival's file or an outdated copy.
QString put(const QString &relative, const QByteArray &bytes)
{
    const QString path = TempHome::current()->path(relative);
    AtomicFileWriter::write(path, bytes, 0644, 0700);
    return path;
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    // The marker text keeps a missing file distinct from an empty one and shows up in a failed
    // comparison.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList entries(const QString &dir)
{
    // Hidden and system entries are included so that a leftover dot file or broken link cannot go
    // unnoticed; sorting by name makes the list comparable.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

} // namespace

class CompanionFilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void freshInstall();
    void syncRules();
    void sidecarsAndSnapshot();
};

void CompanionFilesTest::freshInstall()
{
    const QString embedded = put(QStringLiteral("app/vorlix"), "new daemon");
    const QString bin = TempHome::current()->path(QStringLiteral("fresh/bin"));
    // The target folder has to exist beforehand; the last check of this test shows that a missing
    // one is an error.
    QVERIFY(QDir().mkpath(bin));
    QCOMPARE(installFreshBinary(embedded, bin + QStringLiteral("/vorlix")), FreshInstallOutcome::installed);
    QCOMPARE(contents(bin + QStringLiteral("/vorlix")), QByteArray("new daemon"));
    // The source was written with mode 0644, so the execute permission has to come from the
    // install itself.
    QVERIFY(QFileInfo(bin + QStringLiteral("/vorlix")).permissions().testFlag(QFile::ExeOther));
    // Another writer got there first: its file is left alone.
    put(QStringLiteral("fresh/bin/vorlix"), "other writer");
    QCOMPARE(installFreshBinary(embedded, bin + QStringLiteral("/vorlix")), FreshInstallOutcome::keptExisting);
    QCOMPARE(contents(bin + QStringLiteral("/vorlix")), QByteArray("other writer"));
    QCOMPARE(entries(bin), QStringList{QStringLiteral("vorlix")});  // no temporary file left
    QVERIFY_THROWS_EXCEPTION(FileOperationError,
                             installFreshBinary(embedded, TempHome::current()->path(QStringLiteral("nowhere/x/vorlix"))));
}

void CompanionFilesTest::syncRules()
{
    const QString source = put(QStringLiteral("app/tmux-bundled"), "tmux v2");
    const QString bin = TempHome::current()->path(QStringLiteral("sync/bin"));
    const QString target = bin + QStringLiteral("/tmux-bundled");
    // Nothing has created sync/bin at this point, so the first sync has to make the folder too.
    QVERIFY(syncBundledTmux(source, target));
    QCOMPARE(contents(target), QByteArray("tmux v2"));
    QVERIFY(!syncBundledTmux(source, target));  // equal: nothing done
    // A missing source is not an error: it reports no change and leaves the installed copy in
    // place.
    QVERIFY(!syncBundledTmux(source + QStringLiteral(".absent"), target));
    QCOMPARE(contents(target), QByteArray("tmux v2"));

    // A leftover temporary file is removed, an older copy swapped out.
    put(QStringLiteral("sync/bin/tmux-bundled.install-tmp"), "stale");
    put(QStringLiteral("sync/bin/tmux-bundled"), "tmux v1");
    QVERIFY(syncBundledTmux(source, target));
    QCOMPARE(contents(target), QByteArray("tmux v2"));
    QCOMPARE(entries(bin), QStringList{QStringLiteral("tmux-bundled")});

    // A link is replaced by a regular file; what it pointed at is untouched.
    const QString elsewhere = put(QStringLiteral("elsewhere/tmux"), "someone else's");
    // QFile::link() does not overwrite an existing name, so the regular file has to go first.
    QVERIFY(QFile::remove(target));
    QVERIFY(QFile::link(elsewhere, target));
    QVERIFY(syncBundledTmux(source, target));
    // Reading the target would follow a link and could still show the right bytes, so the kind of
    // file is checked separately.
    QVERIFY(!isSymbolicLink(target));
    QCOMPARE(contents(target), QByteArray("tmux v2"));
    QCOMPARE(contents(elsewhere), QByteArray("someone else's"));
    const QFile::Permissions mode = QFileInfo(target).permissions();
    QVERIFY(mode.testFlag(QFile::ExeOther) && mode.testFlag(QFile::ReadGroup) && !mode.testFlag(QFile::WriteGroup));
}

void CompanionFilesTest::sidecarsAndSnapshot()
{
    const QString bin = TempHome::current()->path(QStringLiteral("snap/bin"));
    // Without a resources folder nothing is synced, and the bin folder is not even created.
    QVERIFY(!syncBundledDaemonSidecars(std::nullopt, bin));
    QVERIFY(!QFileInfo::exists(bin));

    put(QStringLiteral("snap/bin/tmux-bundled"), "old tmux");
    put(QStringLiteral("snap/bin/jq-bundled"), "old jq");
    // The snapshot has to be taken before the update: its list of existing names is what tells
    // files to bring back from files to remove.
    const CompanionSnapshot snapshot = snapshotDaemonCompanions(bin);
    QCOMPARE(snapshot.existingNames, (QSet<QString>{QStringLiteral("tmux-bundled"), QStringLiteral("jq-bundled")}));

    // An update adds two sidecars and changes jq; the restore undoes all of it.
    const QString resources = TempHome::current()->path(QStringLiteral("snap/resources"));
    // Each source holds its own name, so a sidecar copied to the wrong target would show.
    for (const QString &name : daemonSidecarNames)
        put(QStringLiteral("snap/resources/") + name, "new " + name.toUtf8());
    QVERIFY(syncBundledDaemonSidecars(resources, bin));
    QCOMPARE(contents(bin + QStringLiteral("/vorlix-sweep-worker.mjs")), QByteArray("new vorlix-sweep-worker.mjs"));
    // The two workers were not in the snapshot and must vanish, while jq must get its old bytes
    // back.
    restoreDaemonCompanions(snapshot, bin);
    QVERIFY(!QFileInfo::exists(bin + QStringLiteral("/vorlix-sweep-worker.mjs")));
    QVERIFY(!QFileInfo::exists(bin + QStringLiteral("/vorlix-worktree-gc-worker.mjs")));
    QCOMPARE(contents(bin + QStringLiteral("/jq-bundled")), QByteArray("old jq"));
    QCOMPARE(contents(bin + QStringLiteral("/tmux-bundled")), QByteArray("old tmux"));
    // Discarding comes last, since the restore needs the saved copies.
    discardDaemonCompanionSnapshot(snapshot);
    QVERIFY(!QFileInfo::exists(snapshot.directory));
}

VORLIX_TEST_MAIN_CORE(CompanionFilesTest)
#include "CompanionFilesTest.moc"
