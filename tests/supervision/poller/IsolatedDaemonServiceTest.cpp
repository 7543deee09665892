/*
 * Runs Start, Restart and Stop of a StatusPoller against an installed reference daemon while the
 * isolation variables are set, and checks the result only through polled status. The set-up
 * installs the tool and switches isolation on before a SupervisorRig exists. The two tests depend
 * on their order: the first needs the real tool at m_bin, the second replaces it with a script
 * that fails and then deletes it.
 */
#include "support/PollerDaemonHome.h"
#include "support/TestTime.h"
#include "support/SupervisorRig.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <Supervision/StatusPoller.h>

#include <QDir>
#include <QFile>

using namespace std::chrono_literals;

// An isolated instance (as ./run starts it) never touches the user's service
// manager: the panel's Start, Restart and Stop keep its daemon under the
// daemon tool's own supervisor, against the reference daemon in the temporary
// home; a start that fails says why.
class IsolatedDaemonServiceTest : public QObject {
    Q_OBJECT

    QString m_bin;

    // Polls again and again until the condition holds. A new poll starts only when none is in
    // flight, so the waiting does not pile up requests behind a slow status run.
    static bool pollUntil(StatusPoller &poller, const std::function<bool()> &condition)
    {
        return TestWait::until(
            [&] {
                if (!poller.statusCycle().pollInFlight())
                    poller.poll();
                return condition();
            },
            TestTime::ms(60000));
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_bin = PollerDaemonHome::install();
        QVERIFY(!m_bin.isEmpty());
        TempHome *home = TempHome::current();
        home->setEnv("VORLIX_DESKTOP_ISOLATED", QStringLiteral("1"));
        home->setEnv("VORLIX_DESKTOP_STATE_DIR", home->path(QStringLiteral("desktop-state")));
        QVERIFY(QDir().mkpath(home->path(QStringLiteral("desktop-state"))));
        // Proves that the variables took effect before a test presses Start; otherwise the daemon
        // would not be kept apart from the user's service manager.
        QVERIFY(DesktopIsolation::isIsolated());
    }

    void cleanupTestCase()
    {
        // The failing-start test deletes the tool, so the daemon is stopped here only when the
        // tool is still there to do it.
        if (QFile::exists(m_bin))
            PollerDaemonHome::tool(m_bin, {QStringLiteral("daemon"), QStringLiteral("stop")});
    }

    void startRestartAndStopUnderTheSupervisor()
    {
        SupervisorRig rig;
        StatusPoller &poller = rig.poller;
        // A fresh status is required too, since "not running" is also what a poller shows before
        // its first answer.
        QVERIFY(pollUntil(poller, [&] { return poller.daemonStatusFresh() && !poller.isRunning(); }));

        poller.startDaemon();
        // Waits for the pid as well as the running state, because the pid is dereferenced right
        // after.
        QVERIFY2(pollUntil(poller, [&] { return poller.isRunning() && poller.pid().has_value(); }),
                 qPrintable(rig.errors.join(QLatin1Char('\n'))));
        const int64_t started = *poller.pid();

        poller.cleanRestartDaemon();
        // A different pid proves that a new process runs. Running alone would also be true of the
        // old daemon before it has stopped.
        QVERIFY2(pollUntil(poller, [&] { return poller.isRunning() && poller.pid() && *poller.pid() != started; }),
                 qPrintable(rig.errors.join(QLatin1Char('\n'))));

        poller.stopDaemon();
        QVERIFY(pollUntil(poller, [&] { return !poller.isRunning(); }));
        QVERIFY2(rig.errors.isEmpty(), qPrintable(rig.errors.join(QLatin1Char('\n'))));
    }

    void aStartThatFailsSaysWhy()
    {
        // A tool that reports the daemon stopped and refuses to start it.
        QFile tool(m_bin);
        QVERIFY(tool.remove());
        QVERIFY(tool.open(QIODevice::WriteOnly));
        // The second argument picks the answer: "daemon status" prints a stopped daemon and exits
        // 0, while other commands write the reason to stderr and exit 1. The error shown must
        // carry that stderr text.
        tool.write("#!/bin/sh\n"
                   "if [ \"$2\" = status ]; then echo 'launchd loaded : no'; echo 'paired : no'; exit 0; fi\n"
                   "echo 'no room on the disk for the daemon' >&2\nexit 1\n");
        tool.close();
        QVERIFY(tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        SupervisorRig rig;
        StatusPoller &poller = rig.poller;
        poller.startDaemon();
        QVERIFY(TestWait::until([&] { return !rig.errors.isEmpty(); }, TestTime::ms(60000)));
        QVERIFY2(rig.errors.constFirst().contains(QLatin1String("no room on the disk for the daemon")),
                 qPrintable(rig.errors.constFirst()));
        QVERIFY(tool.remove());
    }
};

VORLIX_TEST_MAIN_CORE(IsolatedDaemonServiceTest)
#include "IsolatedDaemonServiceTest.moc"
