#include "AccessibilityDesktop.h"
#include "AccessibleReader.h"
#include "RealAppRig.h"
#include "support/EnvironmentSkip.h"
#include "support/TempHome.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <QDir>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

// The built app driven at a user's pace and faster, on a desktop of its own:
// started twice on one home a moment apart (an autostart at login and a
// click on the launcher), the first keeps running and comes forward while
// the second hands it "raise" and ends; switched from pane to pane in quick
// bursts, it lives on and shows the pane the keys lead to; quit while the
// relay holds its calls open, it ends cleanly every time.
class PaceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<AccessibilityDesktop> m_desktop;
    std::unique_ptr<RealAppRig> m_rig;
    QProcess *m_second = nullptr;

    QStringList crashRecords() const
    {
        return QDir(m_rig->vorlixHome() + QStringLiteral("/logs/DiagnosticReports"))
            .entryList({QStringLiteral("VorlixDesktop-*.ips")}, QDir::Files);
    }

private slots:
    void initTestCase()
    {
        m_rig = std::make_unique<RealAppRig>();
        m_desktop = std::make_unique<AccessibilityDesktop>(m_rig->path(QStringLiteral("logs")));
        QString why;
        if (!m_desktop->start(&why))
            VORLIX_ENVIRONMENT_SKIP(QStringLiteral("no X server here: ") + why);
        m_desktop->applyTo(m_rig->appEnvironment());
        m_rig->appEnvironment().insert(QStringLiteral("VORLIX_ACCESSIBILITY_IDENTIFIERS"), QStringLiteral("1"));
        QVERIFY2(m_rig->startDaemon(), qPrintable(m_rig->report()));
        m_rig->markFirstLaunchDone();
    }

    void cleanup()
    {
        m_rig->stopApp();
        if (m_second) {
            m_second->terminate();
            RealAppRig::waitUntil([&] { return m_second->state() == QProcess::NotRunning; }, 10s);
        }
        m_second = nullptr;
    }
    void cleanupTestCase()
    {
        m_rig.reset();
        m_desktop.reset();
    }

    void aSecondStartRaisesTheFirst_data()
    {
        QTest::addColumn<int>("apartMs");
        QTest::newRow("at once") << 0;
        QTest::newRow("0.5 s apart") << 500;
        QTest::newRow("1 s apart") << 1000;
        QTest::newRow("2 s apart") << 2000;
        QTest::newRow("3 s apart") << 3000;
    }
    void aSecondStartRaisesTheFirst()
    {
        QFETCH(int, apartMs);
        RealAppRig &rig = *m_rig;
        // Every call to show the window: the start's own, and the raise's.
        const QString shown = QStringLiteral("MAIN-WINDOW show entered");
        const qsizetype shownBefore = rig.diagnosticLog().count(shown);

        QVERIFY(rig.startApp());
        TestWait::run(apartMs);
        // The first has claimed the home once it says its start began; until
        // then (at once, or a moment later on a busy machine) either may claim it.
        const bool firstClaimed = rig.diagnosticLog().contains(
            QStringLiteral("CONTROL: VorlixDesktopApp.init() fired (pid %1)").arg(rig.appPid()));
        QProcess &second = rig.startAnotherApp();
        m_second = &second;
        // The one that claimed the home keeps it; the other hands it "raise"
        // (waiting for it while it starts) and ends.
        QVERIFY2(RealAppRig::waitUntil([&] { return second.state() == QProcess::NotRunning || !rig.appRunning(); }, 45s),
                 qPrintable(rig.report()));
        if (!firstClaimed && !rig.appRunning()) {
            QCOMPARE(rig.waitForAppExit(0s), std::optional<int>(0));
            QCOMPARE(second.state(), QProcess::Running);
        } else {
            QVERIFY2(rig.appRunning(), qPrintable(rig.report()));
            QCOMPARE(second.exitStatus(), QProcess::NormalExit);
            QCOMPARE(second.exitCode(), 0);
        }
        QVERIFY2(RealAppRig::waitUntil([&] { return rig.diagnosticLog().count(shown) >= shownBefore + 2; }, 30s),
                 qPrintable(rig.report()));
        QVERIFY2(rig.diagnosticLog().contains(QLatin1String("MAIN-WINDOW show branch=present")), qPrintable(rig.report()));
        QVERIFY2(rig.appRunning() || second.state() == QProcess::Running, qPrintable(rig.report()));
        QVERIFY2(crashRecords().isEmpty(), qPrintable(crashRecords().join(QLatin1Char(' '))));
    }

    // The Live Terminal over 30 panes, its terminal holding the keyboard:
    // 10 bursts of 20 presses of the next-pane key, 30 ms apart. The app
    // lives through them and shows the pane the presses lead to.
    void paneSwitchBurstsEndOnTheLastPane()
    {
        RealAppRig &rig = *m_rig;
        constexpr int paneCount = 30;
        QStringList panes;
        for (int i = 0; i < paneCount; ++i) {
            // Named so the roster's order is theirs.
            panes << rig.newSession(QStringLiteral("w%1").arg(i, 2, 10, QLatin1Char('0')));
            QVERIFY2(panes.constLast().startsWith(QLatin1Char('%')), qPrintable(rig.report()));
        }
        QVERIFY(rig.startApp());
        AccessibleReader reader(m_desktop->accessibilityBus());
        const auto window = reader.mainWindow(rig.appPid(), 30s);
        QVERIFY2(window, qPrintable(rig.report()));
        QVERIFY2(reader.openSurface(*window, QStringLiteral("Live Terminal"), 20s), qPrintable(rig.report()));
        const auto list = reader.waitFor(*window, QStringLiteral("list"), QStringLiteral("Panes"), 30s);
        QVERIFY2(list, qPrintable(rig.report()));
        const auto shows = [&](const QString &pane) {
            const auto row = reader.paneRow(*list, pane);
            return row && reader.has(*row, AccessibleReader::State::Selected);
        };
        const auto report = [&] { return reportToFile(reader, *window, QStringLiteral("pace-panes.txt"), rig.report()); };
        QVERIFY2(RealAppRig::waitUntil([&] { return shows(panes.constFirst()); }, 30s), qPrintable(report()));
        QVERIFY2(RealAppRig::waitUntil([&] { return reader.terminalHasKeyboard(*window); }, 20s), qPrintable(report()));

        const QStringList windows = m_desktop->xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                        QStringLiteral("--pid"), QString::number(rig.appPid())})
                                        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(!windows.isEmpty(), qPrintable(report()));
        m_desktop->xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), windows.constLast()});
        constexpr int bursts = 10;
        constexpr int presses = 20;
        QStringList burst{QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("--delay"),
                          QStringLiteral("30")};
        for (int i = 0; i < presses; ++i)
            burst << QStringLiteral("ctrl+shift+bracketright");
        for (int i = 0; i < bursts; ++i) {
            m_desktop->xdotool(burst);
            QVERIFY2(rig.appRunning(), qPrintable(report()));
            // A pause between bursts, as a user's.
            TestWait::run(500);
        }
        const QString last = panes.at(bursts * presses % paneCount);
        const auto shown = [&] {
            QStringList selected;
            for (const QString &pane : panes) {
                if (shows(pane))
                    selected << pane;
            }
            return selected.join(QLatin1Char(' '));
        };
        // Looked for once a second: each look walks the list over the bus,
        // on the app's main thread, which a busy machine needs for the
        // switches still queued.
        QVERIFY2(RealAppRig::waitUntil(
                     [&] {
                         TestWait::run(1000);
                         return shows(last);
                     },
                     120s),
                 qPrintable(QStringLiteral("expected %1, shown: %2\n").arg(last, shown())
                            + RealAppRig::printedInFull(QStringLiteral("diagnostic log"), rig.diagnosticLog().right(8000))
                            + report()));
        QVERIFY2(rig.appRunning(), qPrintable(report()));
        QVERIFY2(crashRecords().isEmpty(), qPrintable(crashRecords().join(QLatin1Char(' '))));
    }

    // Quit from the status panel while the relay holds the app's calls
    // open, again and again (VORLIX_PACE_QUIT_ROUNDS times, 5 unless set):
    // each time the app ends on its own, with its exit line, and leaves no
    // crash record.
    void quitWhileRelayCallsAreHeld()
    {
        RealAppRig &rig = *m_rig;
        QVERIFY2(rig.pairDaemon(), qPrintable(rig.report()));
        rig.relay().hold("*", "/*");
        // An open pane: Quit asks "Stop Vorlix?" first.
        QVERIFY2(rig.newSession(QStringLiteral("kept")).startsWith(QLatin1Char('%')), qPrintable(rig.report()));
        bool set = false;
        const int asked = qEnvironmentVariableIntValue("VORLIX_PACE_QUIT_ROUNDS", &set);
        const int quits = set && asked > 0 ? asked : 5;
        for (int round = 0; round < quits; ++round) {
            if (!rig.daemonPid())
                QVERIFY2(rig.startDaemon(), qPrintable(rig.report()));
            // The last round's calls went with its app.
            QVERIFY(RealAppRig::waitUntil([&] { return rig.relay().heldExchanges().isEmpty(); }, 10s));
            QVERIFY(rig.startApp());
            const qint64 pid = rig.appPid();
            AccessibleReader reader(m_desktop->accessibilityBus());
            // A busy machine takes its time to put the window on the accessibility bus.
            const auto window = reader.mainWindow(pid, 60s);
            QVERIFY2(window, qPrintable(QStringLiteral("round %1: ").arg(round) + rig.report()));
            const auto report = [&] {
                return reportToFile(reader, *window, QStringLiteral("pace-quit.txt"), rig.report());
            };
            QVERIFY2(rig.relay().waitForHeld(1, 30000), qPrintable(report()));
            const auto panelButton = reader.waitFor(*window, QStringLiteral("push button"), QStringLiteral("Status Panel"), 20s);
            QVERIFY2(panelButton && reader.press(*panelButton), qPrintable(report()));
            // Looked for in the panel alone: walking the whole window, and
            // scrolling the page behind the panel, cost each round a second or two.
            const auto panel = reader.waitFor(*window, QStringLiteral("dialog"), QStringLiteral("Status Panel"), 20s);
            QVERIFY2(panel, qPrintable(report()));
            const auto quitRow = reader.scrollTo(*panel, QStringLiteral("push button"), QStringLiteral("Quit Vorlix Desktop"), 20s);
            QVERIFY2(quitRow && reader.press(*quitRow), qPrintable(report()));
            const auto stop = reader.waitFor(*window, QStringLiteral("push button"), QStringLiteral("Stop and Quit"), 20s);
            QVERIFY2(stop && reader.press(*stop), qPrintable(report()));
            const std::optional<int> exit = rig.waitForAppExit(60s);
            QVERIFY2(exit == 0, qPrintable(QStringLiteral("round %1: ").arg(round) + report()));
            const QString exitLine = QStringLiteral("EXIT-REASON kind=applicationWillTerminate pid=%1 ").arg(pid);
            QVERIFY2(rig.diagnosticLog().contains(exitLine), qPrintable(exitLine + rig.report()));
            QVERIFY2(crashRecords().isEmpty(), qPrintable(crashRecords().join(QLatin1Char(' '))));
            // The daemon stopped with it; the next round starts it again.
            QVERIFY2(RealAppRig::waitUntil([&] { return !rig.daemonPid(); }, 15s), qPrintable(rig.report()));
        }
    }
};

VORLIX_TEST_MAIN_CORE(PaceTest)
#include "PaceTest.moc"
