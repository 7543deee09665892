// The storage manager against the reference tool over a temporary home with
// fixture files: a scan's progress shows while the tool is still measuring,
// the cache clear and the deep clean remove exactly their candidates and
// measure again quietly, a scan and a clean-up never run together, the deep
// clean is refused in an isolated instance, a failing tool's own message is
// kept, a scan past its limit is ended, and a clean-up that keeps reporting
// outlives the silence limit while one that goes silent is ended. A folder is
// as old as the newest file in it. Sizes are the space on disk, as `du` counts it.

#include "StorageFixtureHome.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <Foundation/LanguageManager.h>
#include <Maintenance/StorageManager.h>
#include <Platform/ProcessRunner.h>

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <unistd.h>
#include <utime.h>

using LoadKind = LoadState::Kind;
using ClearState = StorageManager::ClearState;
using namespace std::chrono_literals;

namespace {

// Upper bound in milliseconds for one wait on the tool or on `du`. The QTRY macros return as soon
// as their condition holds, so the long minute is spent only on failure. The short limits set in
// later tests, 1 s and 1500 ms, lie far below it, so the manager's own limit is reached first.
constexpr int kWaitMs = 60000;

// Keeps the order of the remaining paths, so the result can be compared directly with a later
// listing of the home. A path that is not in the list changes nothing.
QStringList without(QStringList all, const QStringList &gone)
{
    for (const QString &path : gone)
        all.removeAll(path);
    return all;
}

} // namespace

// Each test, and each data row, gets a newly seeded home and a new manager from init(). Timing is
// steered through a gate file: hold() gives its path to the tool through the environment, and the
// tool waits until release() creates the file. Checks made between the two look at a state that
// stands still, so they don't race the tool.
class StorageManagerTest : public QObject {
    Q_OBJECT

    SystemProcessRunner m_runner;
    QString m_home;
    // Path of the gate file. Its existence is the signal; nothing is ever written into it.
    QString m_gate;
    // Declared after m_runner, which it is built on by reference, so it is destroyed first.
    std::unique_ptr<StorageManager> m_manager;

    // Replaces the manager that init() made, so a test that needs its own limits calls this again
    // before it starts anything.
    void open(StorageManager::Options options = {})
    {
        m_manager = std::make_unique<StorageManager>(m_runner, options, nullptr);
    }
    // Must come before the tool is started, because a process gets its environment at launch. It
    // does not remove an existing gate file: after a release() the file has to be deleted before
    // the tool will wait again.
    void hold() { TempHome::current()->setEnv("VORLIX_CLEAN_GATE", m_gate); }
    // Opening for writing creates the file, and the QFile destructor closes it. Calling this with
    // no tool waiting does no harm, which cleanup() relies on.
    void release()
    {
        QFile gate(m_gate);
        QVERIFY(gate.open(QIODevice::WriteOnly));
    }
    // The space under the home's `relative` paths as `du` counts it.
    qint64 bytesUnder(const QStringList &relative) const
    {
        // One `du` run takes the paths together instead of adding up separate runs, because `du`
        // counts a hard-linked file once per run.
        QStringList paths;
        for (const QString &path : relative)
            paths << m_home + QLatin1Char('/') + path;
        QProcess du;
        du.start(QStringLiteral("du"), QStringList{QStringLiteral("-s"), QStringLiteral("-c"), QStringLiteral("-B1")} + paths);
        // A missing path also makes `du` exit with an error. The -1 then differs from real sizes,
        // so the caller's comparison fails instead of passing on a partial sum.
        if (!du.waitForFinished(kWaitMs) || du.exitCode() != 0)
            return -1;
        // With -c the last line is the grand total, such as "8192\ttotal", and the part before the
        // tab gives 8192. Without trimmed() the final line feed would leave an empty last entry,
        // read as 0.
        const QList<QByteArray> lines = du.readAllStandardOutput().trimmed().split('\n');
        return lines.last().split('\t').first().toLongLong();
    }
    qint64 bytesUnder(const QString &relative) const { return bytesUnder(QStringList{relative}); }
    // Looks at the progress list of the running scan. That list is emptied when the scan ends, so
    // callers hold the tool first; otherwise a poll could miss the entry.
    bool hasCategory(const QString &name) const
    {
        const auto &done = m_manager->scanCompleted();
        return std::any_of(done.cbegin(), done.cend(), [&](const auto &c) { return c.name == name; });
    }
    void scanToEnd()
    {
        m_manager->startScan();
        QTRY_VERIFY_WITH_TIMEOUT(m_manager->loadState().kind() == LoadKind::Loaded, kWaitMs);
    }

private Q_SLOTS:
    // English is fixed here because some tests compare with literal English wording. A missing
    // tool binary fails at this point, and Qt Test then skips the test functions instead of
    // failing them one by one.
    void initTestCase()
    {
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
        QVERIFY(!StorageFixtureHome::binary().isEmpty());
    }
    // The order matters: the home is wiped before the tool and the files go in, and the gate, the
    // environment and the isolation context are reset before the manager is made, so nothing from
    // an earlier test reaches it.
    void init()
    {
        m_home = TempHome::current()->vorlixHome();
        m_gate = TempHome::current()->path(QStringLiteral("gate"));
        QDir(m_home).removeRecursively();
        QFile::remove(m_gate);
        QVERIFY(StorageFixtureHome::installTool(m_home));
        QVERIFY(StorageFixtureHome::seed(m_home));
        TempHome::current()->unsetEnv("VORLIX_CLEAN_GATE");
        TempHome::current()->unsetEnv("VORLIX_CLEAN_STEP_MS");
        TempHome::current()->unsetEnv("VORLIX_CLEAN_FAIL");
        DesktopIsolation::clearContextForTesting();
        open();
    }
    // Runs after a failed test too. The gate is opened before the manager goes, so a tool still
    // waiting there can move on.
    void cleanup()
    {
        release();
        m_manager.reset();
        DesktopIsolation::clearContextForTesting();
    }

    void scanStreamsProgressThenTheBreakdown()
    {
        hold();
        m_manager->startScan();
        // Read without returning to the event loop, so startScan() itself must have set the state.
        QCOMPARE(m_manager->loadState().kind(), LoadKind::Loading);
        QVERIFY(m_manager->scanStartedAt().isValid());
        // The tool waits after its first category: what shows came while it runs.
        QTRY_VERIFY_WITH_TIMEOUT(hasCategory(QStringLiteral("worktrees")), kWaitMs);
        QCOMPARE(m_manager->loadState().kind(), LoadKind::Loading);
        QCOMPARE(m_manager->scanCompleted().first().bytes, bytesUnder(QStringLiteral("worktrees")));
        // The finished category is still the current item, because the held tool has not announced
        // the next one.
        QCOMPARE(m_manager->scanCurrentItemText(), QStringLiteral("worktrees"));
        release();
        QTRY_VERIFY_WITH_TIMEOUT(m_manager->loadState().kind() == LoadKind::Loaded, kWaitMs);
        const StorageBreakdown &b = *m_manager->breakdown();
        QCOMPARE(b.worktreeCandidates, 2);
        QCOMPARE(b.worktreeClosedCount, 2);
        QCOMPARE(b.worktreeLiveCount, 1);
        // The two worktree candidates are counted separately and are not part of these four, which
        // are the old files listed below.
        QCOMPARE(b.deepCandidates, 4);
        QCOMPARE(b.deepCandidateBytes, bytesUnder({QStringLiteral("builds/old-build.tar"), QStringLiteral("backups/old-backup.tar"),
                                                   QStringLiteral("artifacts/old-report.html"),
                                                   QStringLiteral("app-backups/old-app.tar")}));
        QCOMPARE(b.categories.logs, bytesUnder(QStringLiteral("logs")));
        QVERIFY(m_manager->lastScanCompletedAt().isValid());
        // Progress is cleared once the scan ends.
        QVERIFY(!m_manager->scanStartedAt().isValid());
        QVERIFY(m_manager->scanCompleted().isEmpty());
    }

    // A build folder of many one-byte files takes far more than their bytes:
    // the scan says what `du` says, the space a clean-up gives back.
    void sizesAreTheSpaceOnDisk()
    {
        // 20 folders of 50 files make 1000 files whose lengths add up to just 1000 bytes.
        for (int folder = 0; folder < 20; ++folder) {
            for (int file = 0; file < 50; ++file)
                QVERIFY(StorageFixtureHome::file(m_home + QStringLiteral("/builds/many/%1/%2").arg(folder).arg(file), 1));
        }
        // `du` counts a symbolic link itself and not its target, so a scan that followed this one
        // would add the log's size to the builds.
        QVERIFY(QFile::link(m_home + QStringLiteral("/logs/daemon.log"), m_home + QStringLiteral("/builds/many/log-link")));
        QVERIFY(QFile::copy(m_home + QStringLiteral("/builds/new-build.tar"), m_home + QStringLiteral("/builds/copy.tar")));
        // Two names for one file take its space once. A scan that added up sizes by name would
        // come out above `du` here.
        QVERIFY(::link(QFile::encodeName(m_home + QStringLiteral("/builds/copy.tar")).constData(),
                       QFile::encodeName(m_home + QStringLiteral("/builds/many/hard-link.tar")).constData()) == 0);
        scanToEnd();
        const StorageBreakdown &b = *m_manager->breakdown();
        // 512000 bytes, or 512 for each small file: far more than their 1000 bytes of content, so
        // adding up file lengths for them would not get there.
        QVERIFY(b.categories.builds > 1000 * 512);
        QCOMPARE(b.categories.builds, bytesUnder(QStringLiteral("builds")));
        QCOMPARE(b.categories.worktrees, bytesUnder(QStringLiteral("worktrees")));
    }

    void cleanUpsRemoveOnlyTheirCandidates_data()
    {
        // Two worktrees with two files each. The summary counts a worktree as one item while the
        // removed list names files, so the cache row has 2 items for 4 files, and the deep row 2 +
        // 4 = 6 items for 8 files.
        const QStringList merged{QStringLiteral("worktrees/feature-a/.vorlix-worktree.json"),
                                 QStringLiteral("worktrees/feature-a/src/main.c"),
                                 QStringLiteral("worktrees/feature-b/.vorlix-worktree.json"),
                                 QStringLiteral("worktrees/feature-b/src/main.c")};
        const QStringList old{QStringLiteral("builds/old-build.tar"), QStringLiteral("backups/old-backup.tar"),
                              QStringLiteral("artifacts/old-report.html"), QStringLiteral("app-backups/old-app.tar")};
        QTest::addColumn<bool>("deep");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QString>("summary");
        QTest::newRow("cache") << false << merged << QStringLiteral("(2 items)");
        QTest::newRow("deep") << true << (merged + old) << QStringLiteral("(6 items)");
    }
    void cleanUpsRemoveOnlyTheirCandidates()
    {
        QFETCH(bool, deep);
        QFETCH(QStringList, removed);
        QFETCH(QString, summary);
        scanToEnd();
        const QStringList before = StorageFixtureHome::files(m_home);
        deep ? m_manager->deepClean() : m_manager->clearCache();
        // Checked before the event loop runs again: the call itself enters Running, so the wait
        // below cannot end on the state from before it.
        QCOMPARE(m_manager->clearState(), ClearState::Running);
        QTRY_VERIFY_WITH_TIMEOUT(m_manager->clearState() != ClearState::Running, kWaitMs);
        QCOMPARE(m_manager->clearState(), ClearState::Done);
        // The tool's "[clean] freed …" line, without its prefix.
        QVERIFY2(m_manager->clearOutcome().text().startsWith(QStringLiteral("freed ")), qPrintable(m_manager->clearOutcome().text()));
        QVERIFY(m_manager->clearOutcome().text().endsWith(summary));
        // Comparing the whole listing catches a file removed by mistake as well as a candidate
        // left behind.
        QCOMPARE(StorageFixtureHome::files(m_home), without(before, removed));
        // Measured again without the progress view: the breakdown never left the screen.
        QTRY_VERIFY_WITH_TIMEOUT(!m_manager->busy(), kWaitMs);
        QCOMPARE(m_manager->loadState().kind(), LoadKind::Loaded);
        QCOMPARE(m_manager->breakdown()->worktreeCandidates, 0);
        // The cache clear leaves the four old files as candidates; the deep clean has taken them
        // as well.
        QCOMPARE(m_manager->breakdown()->deepCandidates, deep ? 0 : 4);
        m_manager->dismissResult();
        QCOMPARE(m_manager->clearState(), ClearState::Idle);
    }

    // Two old build folders, by their own time: in one, a file was edited
    // today. The deep clean takes only the other.
    void aFolderIsAsOldAsItsNewestFile()
    {
        const QString old = m_home + QStringLiteral("/builds/old-folder");
        const QString edited = m_home + QStringLiteral("/builds/edited-today");
        QVERIFY(StorageFixtureHome::file(old + QStringLiteral("/a.o"), 100, StorageFixtureHome::kOld));
        QVERIFY(StorageFixtureHome::file(edited + QStringLiteral("/a.o"), 100, StorageFixtureHome::kOld));
        QVERIFY(StorageFixtureHome::file(edited + QStringLiteral("/notes.txt"), 10));
        // kOld is an age in days, turned into seconds here to match the files made above.
        const time_t longAgo = time(nullptr) - time_t(StorageFixtureHome::kOld) * 24 * 3600;
        const utimbuf times{longAgo, longAgo};
        // Has to come after the files are written, because creating a file in a folder sets the
        // folder's modification time to now. With both folders equally old, the newest file inside
        // is what tells them apart.
        for (const QString &folder : {old, edited})
            QCOMPARE(::utime(QFile::encodeName(folder).constData(), &times), 0);

        scanToEnd();
        // The four seeded files plus old-folder, which counts as one. A count of 6 would mean the
        // edited folder was judged by its own time.
        QCOMPARE(m_manager->breakdown()->deepCandidates, 5);
        m_manager->deepClean();
        QTRY_VERIFY_WITH_TIMEOUT(m_manager->clearState() != ClearState::Running, kWaitMs);
        QCOMPARE(m_manager->clearState(), ClearState::Done);
        QVERIFY(!QFileInfo::exists(old));
        QVERIFY(QFileInfo::exists(edited + QStringLiteral("/notes.txt")));
        // This file is as old as the one removed with old-folder. It stays because a folder is
        // kept or taken as a whole.
        QVERIFY(QFileInfo::exists(edited + QStringLiteral("/a.o")));
    }

    void aScanAndACleanUpNeverOverlap()
    {
        hold();
        m_manager->startScan();
        QTRY_VERIFY_WITH_TIMEOUT(hasCategory(QStringLiteral("worktrees")), kWaitMs);
        // Both requests arrive during the held scan and must be dropped, not queued: the state
        // stays Idle.
        m_manager->clearCache();
        m_manager->deepClean();
        QCOMPARE(m_manager->clearState(), ClearState::Idle);
        release();
        QTRY_VERIFY_WITH_TIMEOUT(m_manager->loadState().kind() == LoadKind::Loaded, kWaitMs);

        // The environment still names the gate, so deleting the file is enough to make the
        // clean-up wait as the scan did.
        QFile::remove(m_gate);
        m_manager->clearCache();
        QVERIFY(m_manager->busy());
        m_manager->startScan();
        // An accepted scan would show Loading at once, as the first test checks. Staying at Loaded
        // means the request was ignored.
        QCOMPARE(m_manager->loadState().kind(), LoadKind::Loaded);
        release();
        QTRY_VERIFY_WITH_TIMEOUT(!m_manager->busy(), kWaitMs);
        QCOMPARE(m_manager->clearState(), ClearState::Done);
    }

    void theDeepCleanIsRefusedWhenIsolated()
    {
        scanToEnd();
        const QStringList before = StorageFixtureHome::files(m_home);
        // The context describes the very home the manager already uses, so being isolated is the
        // one thing that changes.
        DesktopIsolation::Context isolated;
        isolated.vorlixHome = m_home;
        isolated.accountHome = TempHome::current()->home();
        isolated.stateDirectory = TempHome::current()->path(QStringLiteral("state"));
        DesktopIsolation::setContextForTesting(isolated);
        m_manager->deepClean();
        QTRY_VERIFY_WITH_TIMEOUT(m_manager->clearState() != ClearState::Running, kWaitMs);
        QCOMPARE(m_manager->clearState(), ClearState::Failed);
        QCOMPARE(m_manager->clearOutcome().text(),
                 LanguageManager::text(QStringLiteral("storage.error.deep_clean_isolated")));
        QCOMPARE(StorageFixtureHome::files(m_home), before);
        // Shown already, it is announced again and worded in the new language.
        const QString english = m_manager->clearOutcome().text();
        // Attached after the refusal, so it counts only the announcements that follow, starting
        // with the language switch.
        QSignalSpy announced(m_manager.get(), &StorageManager::clearStateChanged);
        LanguageManager::shared().setLanguage(QStringLiteral("de"));
        const QString german = m_manager->clearOutcome().text();
        const QString expected = LanguageManager::text(QStringLiteral("storage.error.deep_clean_isolated"));
        // English is restored before the comparisons, because a failing one leaves the function at
        // once and later tests would run in German.
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
        QCOMPARE(german, expected);
        // Guards against a missing translation, where the text and the expected text would agree
        // without having changed.
        QVERIFY(german != english);
        QVERIFY(announced.count() >= 1);
    }

    void failuresKeepTheToolsMessage()
    {
        TempHome::current()->setEnv("VORLIX_CLEAN_FAIL", QStringLiteral("  disk is locked by another run"));
        m_manager->startScan();
        QTRY_VERIFY_WITH_TIMEOUT(m_manager->loadState().kind() == LoadKind::Failed, kWaitMs);
        // The two leading blanks set above are gone, and the rest is the tool's wording unchanged.
        QCOMPARE(m_manager->loadState().text(), QStringLiteral("disk is locked by another run"));
        m_manager->clearCache();
        QTRY_VERIFY_WITH_TIMEOUT(m_manager->clearState() == ClearState::Failed, kWaitMs);
        QCOMPARE(m_manager->clearOutcome().text(), QStringLiteral("disk is locked by another run"));

        QFile::remove(m_home + QStringLiteral("/bin/vorlix"));
        m_manager->startScan();
        // Without a tool to start, the failure is there when startScan() returns, so no wait is
        // needed.
        QCOMPARE(m_manager->loadState().kind(), LoadKind::Failed);
        QVERIFY(m_manager->loadState().text().contains(m_home + QStringLiteral("/bin/vorlix")));
    }

    void aScanPastItsLimitIsEnded()
    {
        // Just the scan limit is short. The gate is never opened before the checks, so the scan
        // cannot finish by itself.
        open({.scanLimit = 1s, .cleanIdleLimit = 120s, .cleanCeiling = 10min});
        hold();
        m_manager->startScan();
        QTRY_VERIFY_WITH_TIMEOUT(m_manager->loadState().kind() != LoadKind::Loading, kWaitMs);
        QCOMPARE(m_manager->loadState().kind(), LoadKind::Failed);
        QCOMPARE(m_manager->loadState().text(), QStringLiteral("timed out after 1s \u2014 local storage scan exceeded its safety limit; try again"));
        // Already shown, it follows a language switch.
        LanguageManager::shared().setLanguage(QStringLiteral("de"));
        const QString german = m_manager->loadState().text();
        const QString expected = LanguageManager::text(QStringLiteral("storage.error.timed_out"), {QStringLiteral("1")});
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
        QCOMPARE(german, expected);
        QVERIFY(m_manager->scanCompleted().isEmpty());
    }

    // A clean-up is ended by silence, not by a fixed limit: one that reports
    // each removal runs past the silence limit, one that goes silent is ended.
    void aCleanUpIsEndedOnlyWhenItGoesSilent_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("reporting") << false;
        QTest::newRow("silent") << true;
    }
    void aCleanUpIsEndedOnlyWhenItGoesSilent()
    {
        QFETCH(bool, silent);
        // In the reporting row, 500 ms between steps is a third of the silence limit, yet six
        // removals at that pace add up to 3000 ms, twice the limit. A fixed limit of the same
        // length would end that run.
        open({.scanLimit = 120s, .cleanIdleLimit = 1500ms, .cleanCeiling = 10min});
        if (silent)
            hold();
        else
            TempHome::current()->setEnv("VORLIX_CLEAN_STEP_MS", QStringLiteral("500"));
        const QStringList before = StorageFixtureHome::files(m_home);
        // No scan came before: a deep clean does not need a breakdown to start.
        m_manager->deepClean();
        QTRY_VERIFY_WITH_TIMEOUT(m_manager->clearState() != ClearState::Running, kWaitMs);
        if (silent) {
            QCOMPARE(m_manager->clearState(), ClearState::Failed);
            // The message gives whole seconds, cut and not rounded: 1500 ms is worded as "1".
            QCOMPARE(m_manager->clearOutcome().text(),
                     LanguageManager::text(QStringLiteral("storage.error.clean_stalled"), {QStringLiteral("1")}));
        } else {
            QCOMPARE(m_manager->clearState(), ClearState::Done);
            // Four files in the two merged worktrees and four old files, the same eight as in the
            // "deep" row above.
            QCOMPARE(StorageFixtureHome::files(m_home).size(), before.size() - 8);
        }
    }
};

// The .moc include must stay, because a Q_OBJECT class declared in a .cpp file needs its generated
// code compiled in the same file.
VORLIX_TEST_MAIN_CORE(StorageManagerTest)
#include "StorageManagerTest.moc"
