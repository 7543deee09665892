/*
 * Drives a StatusPoller against an installed daemon binary, using the command-line tool to change
 * the daemon's state and polling to see whether the poller notices. Qt Test runs the slots in
 * declaration order, and the daemon outlives each test's rig, so every test inherits the state the
 * one before it left: the quit test leaves the daemon stopped, the start test needs it so, and the
 * last two begin with it running. Moving or skipping a slot therefore breaks its neighbours.
 */
#include "support/PollerDaemonHome.h"
#include "support/TestTime.h"
#include "support/AsyncWait.h"
#include "support/SupervisorRig.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <Supervision/StatusPoller.h>

#include <Platform/ProcessRunner.h>

#include <QDir>
#include <QFile>

using namespace std::chrono_literals;

// The poller against the reference daemon, installed and supervised in the
// temporary home.
class StatusPollerDaemonTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void followsTheDaemonAcrossStopAndStart();
    void quitStopsTheDaemonAndConfirmsIt();
    void startBringsTheDaemonAndItsSocketUp();
    void readinessAndConvergence();
    void panelStopIsExpected();

private:
    // Runs the installed binary and blocks until it ends or the 60 s timeout passes. It needs
    // m_bin, so initTestCase() must have run.
    ProcessResult tool(const QStringList &arguments)
    {
        ProcessRequest request;
        request.program = m_bin;
        request.arguments = arguments;
        request.timeout = 60s;
        return SystemProcessRunner::shared().run(request);
    }
    // Turns the asynchronous poll into a step by waiting for its callback. The QVERIFY leaves only
    // this helper on a timeout; the caller goes on with its next line, though the test is already
    // marked as failed.
    static void pollOnce(StatusPoller &poller)
    {
        bool done = false;
        poller.poll([&] { done = true; });
        QVERIFY(TestWait::until([&] { return done; }, TestTime::ms(30000)));
    }
    QString m_home;
    QString m_bin;
};

void StatusPollerDaemonTest::initTestCase()
{
    m_bin = PollerDaemonHome::install();
    QVERIFY(!m_bin.isEmpty());
    m_home = TempHome::current()->path(QStringLiteral("vorlix-home"));
    // The poller finds its tool through DaemonTool, so both must resolve to the same copy, or the
    // tests would stop one daemon and watch another.
    QCOMPARE(DaemonTool::binaryPath(), m_bin);
}

void StatusPollerDaemonTest::cleanupTestCase()
{
    // The result is ignored because the daemon is already stopped when the last test has passed.
    tool({QStringLiteral("daemon"), QStringLiteral("stop")});
}

void StatusPollerDaemonTest::followsTheDaemonAcrossStopAndStart()
{
    SupervisorRig rig;
    StatusPoller &poller = rig.poller;
    const ProcessResult started = tool({QStringLiteral("daemon"), QStringLiteral("install-service")});
    QVERIFY2(started.succeeded(), started.standardError.constData());
    pollOnce(poller);
    QVERIFY(poller.daemonStatusFresh());
    QVERIFY(poller.isRunning());
    QVERIFY(poller.pid().has_value());
    QVERIFY(!poller.version().isEmpty());
    // Reads through the meta-object as well, the way a bound view does, so a missing property
    // declaration fails here.
    QCOMPARE(poller.property("isRunning").toBool(), true);

    QVERIFY(tool({QStringLiteral("daemon"), QStringLiteral("stop")}).succeeded());
    pollOnce(poller);
    QVERIFY(poller.daemonStatusFresh());
    QVERIFY(!poller.isRunning());
    QCOMPARE(poller.pid(), std::nullopt);
    QCOMPARE(poller.property("hasPid").toBool(), false);

    QVERIFY(tool({QStringLiteral("daemon"), QStringLiteral("install-service")}).succeeded());
    pollOnce(poller);
    QVERIFY(poller.isRunning());
    QVERIFY(poller.pid().has_value());
}

void StatusPollerDaemonTest::quitStopsTheDaemonAndConfirmsIt()
{
    QVERIFY(tool({QStringLiteral("daemon"), QStringLiteral("install-service")}).succeeded());
    SupervisorRig rig;
    StatusPoller &poller = rig.poller;
    QStringList &errors = rig.errors;
    pollOnce(poller);
    QVERIFY(poller.isRunning());

    // An optional separates "no answer yet" from any kind that may be reported.
    std::optional<DaemonQuitWork> work;
    poller.quit().inspect(poller.hasAgentRunning(), [&](DaemonQuitWork w) { work = w; });
    QVERIFY(TestWait::until([&] { return work.has_value(); }, TestTime::ms(30000)));
    QVERIFY(work->kind == DaemonQuitWork::Kind::livePanes || work->kind == DaemonQuitWork::Kind::noLiveWork);

    std::optional<bool> stopped;
    // The outer state says whether the callback came, the bool inside whether the stop was
    // confirmed.
    poller.quit().stopDaemon([&](bool ok) { stopped = ok; });
    QVERIFY(TestWait::until([&] { return stopped.has_value(); }, TestTime::ms(60000)));
    QVERIFY2(*stopped, qPrintable(errors.join(QLatin1Char('\n'))));
    QVERIFY(!poller.isRunning());
    // A confirmed quit must leave no pending expectation, or a later unexpected exit would pass
    // for a requested one.
    QVERIFY(!poller.statusCycle().expectingStop());
    QVERIFY(errors.isEmpty());
}

void StatusPollerDaemonTest::startBringsTheDaemonAndItsSocketUp()
{
    SupervisorRig rig;
    StatusPoller &poller = rig.poller;
    pollOnce(poller);
    // Holds only because the quit test before this one left the daemon stopped.
    QVERIFY(!poller.isRunning());
    QVERIFY(!AsyncWait::wait(poller.tool().pingControlSocket()));

    poller.startDaemon();  // polls by itself 2 s later
    QVERIFY(TestWait::until([&] { return poller.isRunning(); }, TestTime::ms(60000)));
    QVERIFY(AsyncWait::wait(poller.readiness().waitForSocketReady(), TestTime::limit(40s)));
    const auto age = AsyncWait::wait(poller.readiness().currentPidAgeSeconds());
    QVERIFY(age.has_value());
    QVERIFY(*age >= 0 && *age < 600);
}

void StatusPollerDaemonTest::readinessAndConvergence()
{
    SupervisorRig rig;
    StatusPoller &poller = rig.poller;
    pollOnce(poller);
    QVERIFY(poller.isRunning());
    // The socket answers: ready at once.
    QCOMPARE(AsyncWait::wait(poller.readiness().ensureReadyForLocalAttach(), 30s), DaemonReadinessOutcome::ready);

    // The copy in the home is not the shipped daemon's bytes, may be changed by
    // anyone and carries no release signature: a stopped daemon is not
    // reloaded, and convergence records the failure instead.
    QVERIFY(tool({QStringLiteral("daemon"), QStringLiteral("stop")}).succeeded());
    {
        // One appended byte is enough to make the copy differ from the shipped file.
        QFile copy(m_bin);
        QVERIFY(copy.open(QIODevice::Append) && copy.write("\n") == 1);
    }
    // Each hex digit covers one of Qt's permission classes (owner, user, group, other), and 7
    // grants read, write and execute. Execute has to stay for the forced reload below.
    QVERIFY(QFile::setPermissions(m_bin, QFileDevice::Permissions(0x7777)));
    pollOnce(poller);
    QVERIFY(!poller.isRunning());
    // Convergence judges the last polled status, hence the poll just before. The attempt is
    // counted although no reload begins.
    poller.readiness().evaluateConvergenceStep();
    QCOMPARE(poller.readiness().autostartAttempts(), 1);
    QVERIFY(!poller.readiness().reloadInFlight());
    QCOMPARE(poller.daemonProvisionFailure(), std::optional<DaemonProvision::Failure>(
                                                  DaemonProvision::Failure::replacementFailed));

    // A forced reload brings the daemon back through its service.
    poller.readiness().forceReload();
    QVERIFY(poller.readiness().reloadInFlight());
    // Both conditions are needed: the reload may end before a poll has seen the daemon running.
    QVERIFY(TestWait::until([&] { return !poller.readiness().reloadInFlight() && poller.isRunning(); }, TestTime::ms(90000)));
    QCOMPARE(poller.daemonProvisionFailure(), std::nullopt);  // the running daemon clears it
    QVERIFY(AsyncWait::wait(poller.readiness().waitForSocketReady(), TestTime::limit(40s)));
}

void StatusPollerDaemonTest::panelStopIsExpected()
{
    SupervisorRig rig;
    StatusPoller &poller = rig.poller;
    pollOnce(poller);
    QVERIFY(poller.isRunning());
    poller.stopDaemon();  // polls by itself a second later
    // Set by the call itself, before any poll can report the daemon gone.
    QVERIFY(poller.statusCycle().expectingStop());
    // The stop is not waited for: poll again until it has gone through.
    QVERIFY(TestWait::until([&] {
        // Starts a new poll only when none is in flight, since the condition is evaluated over and
        // over.
        if (!poller.statusCycle().pollInFlight())
            poller.poll();
        return !poller.isRunning();
    }, TestTime::ms(60000)));
    QVERIFY(!poller.statusCycle().expectingStop());  // consumed by the status that shows the daemon gone
}

VORLIX_TEST_MAIN_CORE(StatusPollerDaemonTest)
#include "StatusPollerDaemonTest.moc"
