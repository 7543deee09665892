// The storage manager against tools that print without bound: lines without
// end, one line without end, 135 MB and then no breakdown, bytes that are not
// UTF-8 without end, and lines without end until the time limit. Each run
// ends with a clear message, the GUI thread keeps serving its events (one
// posted every 10 ms waits far less than a hang), the app's memory stays
// under its cap, and the app's hang watchdog writes no record.

#include "support/GuiStallProbe.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <Foundation/HangLog.h>
#include <Foundation/HangWatchdog.h>
#include <Foundation/LanguageManager.h>
#include <Maintenance/StorageManager.h>
#include <Platform/ProcessRunner.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

using LoadKind = LoadState::Kind;
using namespace std::chrono_literals;

namespace boundedScan {

constexpr int kWaitMs = 120000;
// Sized for a loaded two-core machine; the faults stalled for seconds.
constexpr qint64 kWorstStallMs = 250;
constexpr qint64 kMemoryCapBytes = 16 * 1024 * 1024;

// A line of progress text of about 4 KB, so 135 MB is some 35,000 lines.
const QByteArray kLongLine = "measuring " + QByteArray(4000, 'x');

bool installTool(const QString &home, const QByteArray &script)
{
    const QString path = home + QStringLiteral("/bin/vorlix");
    QDir().mkpath(home + QStringLiteral("/bin"));
    QFile tool(path);
    if (!tool.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    tool.write("#!/bin/sh\n" + script + "\n");
    tool.close();
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString text(const char *key, const QString &value)
{
    return LanguageManager::text(QString::fromLatin1(key), {value});
}

} // namespace boundedScan

using namespace boundedScan;

class StorageBoundsTest : public QObject {
    Q_OBJECT

    SystemProcessRunner m_runner;

private Q_SLOTS:
    void initTestCase() { LanguageManager::shared().setLanguage(QStringLiteral("en")); }

    void aToolThatPrintsWithoutBoundIsEnded_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<int>("limitSeconds");
        QTest::addColumn<qsizetype>("outputCap");
        QTest::addColumn<QString>("message");
        constexpr qsizetype MiB = 1024 * 1024;
        QTest::newRow("lines without end")
            << QByteArray(R"(exec yes '{"event":"category","name":"logs","bytes":4096}')") << 120 << 8 * MiB
            << text("storage.error.output_too_large", QStringLiteral("8"));
        QTest::newRow("one line without end") << QByteArray("exec tr '\\000' x < /dev/zero") << 120
                                              << StorageManager::Options().outputCap
                                              << text("storage.error.line_too_long", QStringLiteral("1024"));
        QTest::newRow("135 MB then no breakdown")
            << ("yes '" + kLongLine + "' | head -c 141557760; exit 0") << 120 << 256 * MiB
            << LanguageManager::text(QStringLiteral("storage.error.unparsed"));
        QTest::newRow("not UTF-8 without end") << QByteArray(R"sh(exec yes "$(printf '\377\376 not text')")sh") << 120
                                               << 8 * MiB << text("storage.error.output_too_large", QStringLiteral("8"));
        QTest::newRow("lines without end until the limit")
            << QByteArray(R"(exec yes '{"event":"scanning","name":"logs"}')") << 6 << 1024 * MiB
            << text("storage.error.timed_out", QStringLiteral("6"));
    }
    void aToolThatPrintsWithoutBoundIsEnded()
    {
        QFETCH(QByteArray, script);
        QFETCH(int, limitSeconds);
        QFETCH(qsizetype, outputCap);
        QFETCH(QString, message);
        const QString home = TempHome::current()->vorlixHome();
        QVERIFY(installTool(home, script));
        QFile::remove(HangLog::path());

        StorageManager::Options options;
        options.scanLimit = std::chrono::seconds(limitSeconds);
        options.outputCap = outputCap;
        StorageManager manager(m_runner, options, nullptr);
        HangWatchdog watchdog;
        watchdog.start();
        GuiStallProbe probe;
        manager.startScan();
        QElapsedTimer took;
        took.start();
        QTRY_VERIFY_WITH_TIMEOUT(manager.loadState().kind() != LoadKind::Loading, boundedScan::kWaitMs);
        probe.finish();
        qInfo("ended after %lld ms; worst GUI wait %lld ms; memory grew %lld KB", took.elapsed(), probe.worstDelayMs(),
              probe.rssGrowthBytes() / 1024);

        QCOMPARE(manager.loadState().kind(), LoadKind::Failed);
        QCOMPARE(manager.loadState().text(), message);
        QVERIFY(!manager.busy());
        QVERIFY2(!probe.stalledPast(kWorstStallMs), qPrintable(QStringLiteral("GUI stall %1 ms").arg(probe.worstDelayMs())));
        QVERIFY2(!probe.grewPast(kMemoryCapBytes),
                 qPrintable(QStringLiteral("memory grew %1 MB").arg(probe.rssGrowthBytes() / (1024 * 1024))));
        QVERIFY2(!QFile::exists(HangLog::path()), "the hang watchdog wrote a record");
    }
};

VORLIX_TEST_MAIN_CORE(StorageBoundsTest)
#include "StorageBoundsTest.moc"
