#include "AccessibilityDesktop.h"
#include "RealAppRig.h"
#include "support/EnvironmentSkip.h"
#include "support/StallCause.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <csignal>

using namespace std::chrono_literals;

// The built app's shell as a user meets it without a tray (as here): the main
// window is the way in, and starting the app again brings it forward.
class AppShellTest : public QObject {
    Q_OBJECT

    // Every file and folder under the user's home and XDG folders.
    static QStringList filesOf(const RealAppRig &rig)
    {
        QStringList found;
        for (const char *folder : {"home", "xdg/config", "xdg/data", "xdg/state", "xdg/cache", "xdg/runtime"}) {
            QDirIterator it(rig.path(QLatin1String(folder)), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                                             | QDir::System, QDirIterator::Subdirectories);
            while (it.hasNext())
                found << it.next();
        }
        found.sort();
        return found;
    }

private Q_SLOTS:
    // This build is a development build: started as a user starts an app,
    // with no isolated home or state folder, it refuses with its message and
    // leaves the home as it found it.
    void aDevelopmentBuildOutsideIsolationRefuses()
    {
        RealAppRig rig;
        QProcessEnvironment environment = rig.appEnvironment();
        for (const char *key : {"VORLIX_TEST_HOST", "VORLIX_DESKTOP_ISOLATED", "VORLIX_HOME", "VORLIX_DESKTOP_STATE_DIR",
                                "MOSSY_LANTERN_HOME", "VORLIX_DEBUG_DIR", "SMOKE_HOME"})
            environment.remove(QLatin1String(key));
        const QStringList before = filesOf(rig);
        QProcess app;
        app.setProcessEnvironment(environment);
        app.start(QStringLiteral(VORLIX_APP_BIN), {});
        QVERIFY(app.waitForFinished(60000));
        const QString error = QString::fromUtf8(app.readAllStandardError());
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 1);
        QVERIFY2(error.contains(QStringLiteral("VorlixDesktop refuses to start: this is a non-production instance")),
                 qPrintable(error));
        QCOMPARE(filesOf(rig), before);
    }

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

    // A normal start shows its first window without blocking the main thread
    // for the hang watchdog's second: no hang record, no stack sample. Shown
    // on the Live Terminal, the terminal's page starts too, and the pane is
    // attached again after the daemon restarts, without a record either. The
    // app draws on an X server of its own, as on a desktop without a GPU.
    void aNormalStartWritesNoHangRecord_data()
    {
        QTest::addColumn<bool>("liveTerminal");
        QTest::newRow("as started") << false;
        QTest::newRow("on the Live Terminal, daemon restarted") << true;
    }
    void aNormalStartWritesNoHangRecord()
    {
        QFETCH(bool, liveTerminal);
        RealAppRig rig;
        AccessibilityDesktop desktop(rig.path(QStringLiteral("logs")));
        QString why;
        if (!desktop.start(&why))
            VORLIX_ENVIRONMENT_SKIP(QStringLiteral("no X server here: ") + why);
        desktop.applyTo(rig.appEnvironment());
        QVERIFY2(rig.startDaemon(), qPrintable(rig.report()));
        const QString pane = rig.tmux({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-s"),
                                       QStringLiteral("work"), QStringLiteral("-P"), QStringLiteral("-F"),
                                       QStringLiteral("#{pane_id}")});
        QVERIFY2(!pane.isEmpty(), qPrintable(rig.report()));
        const QStringList arguments = liveTerminal
            ? QStringList{QStringLiteral("--screenshot"), rig.path(QStringLiteral("shown.png")),
                          QStringLiteral("--screenshot-show"), QStringLiteral("terminal-viewer"),
                          QStringLiteral("--screenshot-delay"), QStringLiteral("60000")}
            : QStringList{};
        // Ahead of the machine's other work where it may be: a busy machine's
        // stalls are not the app's.
        rig.setAppLauncher(StallCause::aheadOfOtherWork());
        QVERIFY(rig.startApp(arguments));
        const StallCause stalls(rig.appPid());
        QVERIFY2(RealAppRig::waitUntil(
                     [&] { return rig.diagnosticLog().contains(QLatin1String("STARTUP main window first frame")); }, 30s),
                 qPrintable(rig.report()));
        const QString attachLine = QStringLiteral("control connection from pid %1").arg(rig.appPid());
        if (liveTerminal) {
            // The page is up and the pane attached.
            QVERIFY2(RealAppRig::waitUntil([&] { return rig.diagnosticLog().contains(QLatin1String("MODE_DECISION")); },
                                           30s),
                     qPrintable(rig.report()));
            QVERIFY(::kill(pid_t(*rig.daemonPid()), SIGTERM) == 0);
            QVERIFY(RealAppRig::waitUntil([&] { return !rig.daemonPid(); }, 15s));
            // The new daemon's log starts empty: the app's connections there are the re-attach.
            QVERIFY2(rig.startDaemon(), qPrintable(rig.report()));
            QVERIFY2(RealAppRig::waitUntil([&] { return rig.daemonLog().contains(attachLine); }, 30s),
                     qPrintable(rig.report()));
        }
        // Past the watchdog's second and its look for a hang's end.
        TestWait::run(3000);
        QVERIFY2(rig.appRunning(), qPrintable(rig.report()));
        // A record is the app's fault unless the machine kept its main thread
        // waiting for a CPU; the record's stack says where it was.
        const QString hangLog = RealAppRig::readText(rig.vorlixHome() + QStringLiteral("/diagnostics-hang.log"));
        const QString own = stalls.ownStalls(hangLog);
        QVERIFY2(own.isEmpty(), qPrintable(own + hangLog.left(8000)));
        if (!hangLog.isEmpty())
            qInfo("a hang record a busy machine explains:\n%s", qPrintable(hangLog.left(400)));
        // Asked to quit, it quits without a crash record.
        rig.stopApp();
        const QDir reports(rig.vorlixHome() + QStringLiteral("/logs/DiagnosticReports"));
        const QStringList records = reports.entryList({QStringLiteral("VorlixDesktop-*.ips")}, QDir::Files);
        QVERIFY2(records.isEmpty(), qPrintable(records.isEmpty() ? QString() : RealAppRig::readText(reports.filePath(records.constFirst())).left(6000)));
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
