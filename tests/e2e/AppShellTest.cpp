#include "RealAppRig.h"
#include "support/TestMain.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <csignal>

using namespace std::chrono_literals;

// The built app's shell as a user meets it without a tray (as here): the main
// window is the way in, and starting the app again brings it forward.
class AppShellTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void secondStartRaisesTheRunningApp()
    {
        RealAppRig rig;
        QVERIFY2(rig.startDaemon(), qPrintable(rig.report()));
        QVERIFY(rig.startApp());
        const QString presented = QStringLiteral("MAIN-WINDOW show branch=present");
        // Without a tray the window opens at launch.
        QVERIFY2(RealAppRig::waitUntil([&] { return rig.diagnosticLog().contains(presented); }, 15s),
                 qPrintable(rig.report()));
        const qsizetype shownBefore = rig.diagnosticLog().count(presented);

        // The second start hands over and ends; the first shows its window again.
        QCOMPARE(rig.runAnotherApp({}, 20s), std::optional<int>(0));
        QVERIFY2(RealAppRig::waitUntil([&] { return rig.diagnosticLog().count(presented) > shownBefore; }, 10s),
                 qPrintable(rig.report()));
        QVERIFY(rig.appRunning());
    }

    // A crash of an isolated instance (as ./run and the tests start it)
    // leaves its record in the instance's own home.
    void aCrashLeavesItsRecordInTheIsolatedHome()
    {
        RealAppRig rig;
        QVERIFY2(rig.startDaemon(), qPrintable(rig.report()));
        const QString drawn = QStringLiteral("STARTUP main window first frame");
        const qsizetype drawnBefore = rig.diagnosticLog().count(drawn);
        QVERIFY(rig.startApp());
        QVERIFY2(RealAppRig::waitUntil([&] { return rig.diagnosticLog().count(drawn) > drawnBefore; }, 20s),
                 qPrintable(rig.report()));
        QVERIFY(::kill(pid_t(rig.appPid()), SIGSEGV) == 0);
        QVERIFY(rig.waitForAppExit(10s) == std::nullopt);  // died of the signal, no exit status
        const QDir reports(rig.vorlixHome() + QStringLiteral("/logs/DiagnosticReports"));
        const QStringList records = reports.entryList({QStringLiteral("VorlixDesktop-*.ips")}, QDir::Files);
        QVERIFY2(records.size() == 1, qPrintable(reports.path() + QStringLiteral(": ") + records.join(QLatin1Char(' '))));
        QFile record(reports.filePath(records.constFirst()));
        QVERIFY(record.open(QIODevice::ReadOnly));
        QVERIFY2(record.readAll().contains("SIGSEGV"), qPrintable(record.fileName()));
        QCOMPARE(record.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    }
};

VORLIX_TEST_MAIN_CORE(AppShellTest)
#include "AppShellTest.moc"
