#include "RealAppRig.h"
#include "support/TestMain.h"

#include <QTest>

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
};

VORLIX_TEST_MAIN_CORE(AppShellTest)
#include "AppShellTest.moc"
