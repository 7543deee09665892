/*
 * Drives a StatusPoller and its helpers (status cycle, quit, readiness, provisioning, preflight)
 * with bash scripts written as the daemon tool, so that a test decides what the tool answers, how
 * long it takes and when it fails. A SupervisorRig wires the poller and collects its error
 * messages. Results come back through the event loop, so tests start an action, wait for a
 * condition, then check the state. Scripts leave marks in files in the home, and the provisioning
 * log gives the order of the steps. The home and tool must be prepared before the action that uses
 * them.
 */
#include "support/AsyncWait.h"
#include "support/TestTime.h"
#include "support/FakeDaemonTool.h"
#include "support/SupervisorRig.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <Supervision/DaemonStatusCycle.h>
#include <Supervision/DaemonStatusSnapshot.h>
#include <Supervision/ProvisionLog.h>
#include <DaemonProvisionCore/ReleaseSignature.h>
#include <DesktopIsolationCore/DesktopIsolation.h>
#include <Foundation/LanguageManager.h>
#include <Platform/ProcessRunner.h>
#include <Supervision/StatusPoller.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>

#include <algorithm>
#include <memory>

using namespace std::chrono_literals;

// The poll cycle against stand-in daemon tools written into the temporary home.
class StatusPollerCycleTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and each row, so a test that writes no tool starts with none
    // installed.
    void init();
    void buildSmokeStartsNothing_data();
    void buildSmokeStartsNothing();
    void missingToolClearsTheDaemonButKeepsTheRest();
    void pollsShareOneRun();
    void routinePollReusesALiveDaemonsReading_data();
    void routinePollReusesALiveDaemonsReading();
    void hungToolIsKilledAndPollingGoesOn();
    void quitConfirmationMessage_data();
    void quitConfirmationMessage();
    void quitWorkFromThePaneList();
    void stopWithoutAnAnswerIsNotConfirmed();
    void failedStopKeepsTheAppOpen();
    void startWithoutTheTool();
    void socketWaitBudget_data();
    void socketWaitBudget();
    void provisioningOutcomes();
    void everyProvisioningFailureEndsChecking_data();
    void everyProvisioningFailureEndsChecking();
    void startAfterAFailedPassTriesItAgain();
    void buildSmokeProvisioningIsRefused();
    void fullDiskAccessGrantRestartsOnce();
    void rollbackPinThatCannotBeClearedStays();
    void autoAttachRunsOnce();
    void statusPollIsNotQueuedBehindLongRuns();
    void pollWaitEndsWithItsCycle();
    void forcedReloadGivesUpAfterThreeRepairPasses();
    void convergenceGivesUpAfterThreeAttempts();
    void readinessCheckOfAnUnpairedDaemonEnds_data();
    void readinessCheckOfAnUnpairedDaemonEnds();
    void readinessCheckStartsTmuxAlone();

private:
    // Installs a bash script with the given body as the daemon tool, replacing the one from an
    // earlier step of the same test.
    void writeTool(const QByteArray &body);
    // Keeps the event loop going until the condition holds. The limit goes through TestTime, so it
    // is not a fixed wall-clock time, and the result is false when it runs out.
    static bool waitFor(const std::function<bool()> &condition, std::chrono::milliseconds limit = 20s)
    {
        return TestWait::until(condition, int(TestTime::limit(limit).count()));
    }
    QString m_home;
};

namespace {
// A tenth of the app's pauses between the readiness's tries.
DaemonReadiness::Pauses shortPauses()
{
    // With these values the forced reload and the three convergence attempts end within seconds
    // instead of the app's full waits.
    return {.socketRetry = 30ms, .firstReload = 400ms, .laterReload = 600ms, .loadRetry = 30ms};
}

// The "phase=reload.<name>" lines of the provisioning log, in order.
QStringList reloadPhases()
{
    // Returns an empty list when there is no log yet, which reads the same as a log without reload
    // lines.
    QFile file(ProvisionLog::path());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList phases;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        const qsizetype at = line.indexOf(QLatin1String("phase=reload."));
        // The prefix "phase=reload." is 13 characters long. The text is cut at the next space
        // first, so "phase=reload.begin" followed by other fields gives "begin".
        if (at >= 0)
            phases << line.mid(at).section(QLatin1Char(' '), 0, 0).mid(13);
    }
    return phases;
}
} // namespace

void StatusPollerCycleTest::init()
{
    m_home = TempHome::current()->path(QStringLiteral("vorlix-home"));
    TempHome::current()->setEnv("VORLIX_HOME", m_home);
    // The log folder lies beside the home and not inside it, so emptying the home below does not
    // empty the log. Tests that count its lines remove the file first.
    TempHome::current()->setEnv("VORLIX_DESKTOP_PROVISION_LOG_DIR",
                                TempHome::current()->path(QStringLiteral("provision-logs")));
    QDir(m_home).removeRecursively();
    QVERIFY(QDir().mkpath(m_home + QStringLiteral("/bin")));
}

void StatusPollerCycleTest::writeTool(const QByteArray &body)
{
    const QString path = m_home + QStringLiteral("/bin/vorlix");
    // The script is finished and made executable under another name, so the tool's path never
    // holds a half-written file. QFile::rename does not overwrite, which is why the old tool is
    // removed just before.
    const QString temp = path + QStringLiteral(".new");
    QFile file(temp);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("#!/bin/bash\n" + body);
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QFile::remove(path);
    QVERIFY(QFile::rename(temp, path));
}

void StatusPollerCycleTest::buildSmokeStartsNothing_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("starts");
    QTest::newRow("1") << QStringLiteral("1") << false;
    // Only the exact value "1" holds the start-up back; with "true" the poller starts as usual.
    QTest::newRow("true") << QStringLiteral("true") << true;
}

void StatusPollerCycleTest::buildSmokeStartsNothing()
{
    QFETCH(QString, value);
    QFETCH(bool, starts);
    writeTool("echo 'launchd loaded : yes'; echo 'pid : 42'\n");
    TempHome::current()->setEnv("VORLIX_DESKTOP_BUILD_SMOKE", value);
    // Automatic start-up is what the variable has to stop; the other rigs here poll only when
    // told. The variable is set before the poller is built and can be unset right after.
    SupervisorRig rig(StatusPoller::Startup::Automatic);
    StatusPoller &poller = rig.poller;
    TempHome::current()->unsetEnv("VORLIX_DESKTOP_BUILD_SMOKE");
    QCOMPARE(poller.isPollTimerActive(), starts);
    if (starts) {
        QVERIFY(waitFor([&] { return poller.isRunning(); }));
    } else {
        // Nothing signals that no poll happened, so the test gives one 300 ms to appear before it
        // checks. The tool would report a running daemon, so a poll that ran would show.
        TestWait::run(300);
        QVERIFY(!poller.isRunning());
        QVERIFY(!poller.statusCycle().pollInFlight());
        QVERIFY(!poller.statusAppAccessibilityTrusted());
    }
}

void StatusPollerCycleTest::missingToolClearsTheDaemonButKeepsTheRest()
{
    SupervisorRig rig;
    StatusPoller &poller = rig.poller;
    // Feeds a parsed status in directly, which gives the poller a running, paired daemon without a
    // tool run.
    poller.applyDaemonStatus(DaemonStatusSnapshot::parse(QStringLiteral(
        "launchd loaded : yes\npid : 7\npaired : yes\nversion : 1.2\naccessibility : granted\n")));
    QVERIFY(poller.isRunning());
    bool completed = false;
    poller.poll([&] { completed = true; });
    QVERIFY(completed);  // no run: the completion comes at once
    QVERIFY(!poller.isRunning());
    QCOMPARE(poller.pid(), std::nullopt);
    QVERIFY(!poller.isPaired());
    QCOMPARE(poller.version(), QString());
    // No tool is a definite answer and not an unknown one, so the status counts as fresh.
    QVERIFY(poller.daemonStatusFresh());
    // Only what belongs to the daemon's run is cleared; the permission read earlier is kept.
    QCOMPARE(poller.daemonAccessibilityGranted(), std::optional<bool>(true));
}

void StatusPollerCycleTest::pollsShareOneRun()
{
    const QString runs = m_home + QStringLiteral("/runs");
    // The half-second sleep keeps the run going while the other two polls are asked for, so they
    // must join it.
    writeTool(QStringLiteral("echo run >> '%1'; sleep 0.5; echo 'launchd loaded : yes'; echo 'pid : 99'\n")
                  .arg(runs)
                  .toUtf8());
    SupervisorRig rig;
    StatusPoller &poller = rig.poller;
    QSignalSpy running(&poller, &StatusPoller::isRunningChanged);
    QStringList order;
    bool secondDone = false;
    poller.poll([&] {
        order << QStringLiteral("a");
        // The flag is cleared before the completions run: this starts a new run.
        poller.poll([&] { secondDone = true; });
    });
    poller.poll([&] { order << QStringLiteral("b"); });
    poller.poll([&] { order << QStringLiteral("c"); });
    // All three requests were made without returning to the event loop, so the first run is still
    // under way here.
    QVERIFY(poller.statusCycle().pollInFlight());
    QVERIFY(waitFor([&] { return secondDone; }));
    QCOMPARE(order, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    QFile file(runs);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // One run served a, b and c; the poll asked for inside the first completion made the second.
    QCOMPARE(file.readAll().count('\n'), 2);
    QVERIFY(poller.isRunning());
    QCOMPARE(poller.pid(), std::optional<int64_t>(99));
    QCOMPARE(running.count(), 1);  // the unchanged second poll notifies nobody

    // Opening the status panel shows the status as stale until its own poll lands.
    QVERIFY(poller.daemonStatusFresh());
    // The earlier reading is marked stale at once, before the new run has answered.
    poller.refreshStatus();
    QVERIFY(!poller.daemonStatusFresh());
    QVERIFY(poller.statusCycle().pollInFlight());
    QVERIFY(waitFor([&] { return poller.daemonStatusFresh(); }));
}

void StatusPollerCycleTest::routinePollReusesALiveDaemonsReading_data()
{
    // What happens between the status run that found the daemon running and
    // the next routine poll.
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("runsTool");  // the routine poll runs the tool
    QTest::addColumn<bool>("running");   // the daemon shown as running after it
    QTest::newRow("nothing") << "" << false << true;
    QTest::newRow("the daemon ended") << "end" << true << false;
    QTest::newRow("the reading is older than the reuse limit") << "age" << true << true;
    // The explicit poll renews the reading, so the routine poll after it has a recent one to use.
    QTest::newRow("an explicit poll ran the tool since") << "poll" << false << true;
    // The sleep process still lives, yet without a tool the daemon is shown as stopped: a missing
    // tool outweighs a reading that could be reused.
    QTest::newRow("the tool is gone") << "remove" << false << false;
}

void StatusPollerCycleTest::routinePollReusesALiveDaemonsReading()
{
    QFETCH(QString, change);
    // A real process stands in for the daemon; the tool reports the pid in a file.
    QProcess daemon;
    // A real process is needed because the routine poll reuses a reading only while the daemon
    // with that pid is alive.
    daemon.start(QStringLiteral("sleep"), {QStringLiteral("1000")});
    QVERIFY(daemon.waitForStarted());
    const QString runs = m_home + QStringLiteral("/runs");
    const QString pidFile = m_home + QStringLiteral("/pid");
    auto writePid = [&](const QByteArray &pid) {
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(pid);
    };
    writePid(QByteArray::number(daemon.processId()));
    // The script reads the pid file on each run, so the reported pid can change without writing a
    // new tool. Each run adds one line to the runs file.
    writeTool(QStringLiteral("echo run >> '%1'; echo 'launchd loaded : yes'; echo \"pid : $(cat '%2')\"\n")
                  .arg(runs, pidFile)
                  .toUtf8());
    auto runCount = [&] {
        QFile file(runs);
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
    };
    SupervisorRig rig;
    StatusPoller &poller = rig.poller;
    DaemonStatusCycle &cycle = poller.statusCycle();
    int applied = 0;
    // Counts readings applied to the poller, whether they come from a tool run or are reused.
    // Together with runCount() this tells the two apart.
    connect(&cycle, &DaemonStatusCycle::statusRead, this, [&] { ++applied; });

    // Nothing read yet: the tool runs.
    cycle.routinePoll();
    QVERIFY(waitFor([&] { return applied == 1; }));
    QCOMPARE(runCount(), 1);
    QCOMPARE(poller.pid(), std::optional<int64_t>(daemon.processId()));
    // The daemon runs and its reading is recent: applied again, no run.
    cycle.routinePoll();
    // Checked without waiting: a reused reading is applied within the call itself.
    QCOMPARE(applied, 2);
    QCOMPARE(runCount(), 1);

    if (change == QLatin1String("end")) {
        // An empty pid file makes the tool report no pid, so the run that follows shows the daemon
        // as stopped although the service is still loaded.
        writePid("");
        daemon.kill();
        // Waiting also reaps the child; until then its pid would still exist as a finished
        // process.
        QVERIFY(daemon.waitForFinished());
    } else if (change == QLatin1String("age")) {
        // With a reuse limit of zero no reading is recent enough, so the tool runs although the
        // daemon is alive.
        cycle.setReadingReuse(0ms);
    } else if (change == QLatin1String("poll")) {
        bool done = false;
        poller.poll([&] { done = true; });
        QVERIFY(waitFor([&] { return done; }));
        // An explicit poll runs the tool even when the reading could be reused.
        QCOMPARE(runCount(), 2);
    } else if (change == QLatin1String("remove")) {
        QVERIFY(QFile::remove(m_home + QStringLiteral("/bin/vorlix")));
    }
    // The baselines are taken after the change, so the run made by the explicit poll is not
    // charged to the routine one.
    const int before = runCount();
    const int appliedBefore = applied;
    bool missing = false;
    connect(&cycle, &DaemonStatusCycle::toolMissing, this, [&] { missing = true; });
    cycle.routinePoll();
    // Without a tool no reading arrives, so the toolMissing signal has to end the wait in that
    // row.
    QVERIFY(waitFor([&] { return applied > appliedBefore || missing; }));
    QFETCH(bool, runsTool);
    QCOMPARE(runCount() - before, runsTool ? 1 : 0);
    QTEST(poller.isRunning(), "running");
    daemon.kill();
    daemon.waitForFinished();
}

void StatusPollerCycleTest::hungToolIsKilledAndPollingGoesOn()
{
    SupervisorRig rig;
    StatusPoller &poller = rig.poller;
    // Shortened so that the hung run is given up after half a second.
    poller.statusCycle().setStatusTimeLimit(500ms);
    poller.applyDaemonStatus(DaemonStatusSnapshot::parse(QStringLiteral("launchd loaded : yes\npid : 5\n")));
    // With exec the shell becomes the sleep, so killing the tool's process ends the sleep too.
    writeTool("exec sleep 1000\n");
    bool done = false;
    poller.poll([&] { done = true; });
    QVERIFY(waitFor([&] { return done; }));
    // A run that hit its limit clears the daemon as a missing tool does, but leaves the status
    // stale, since nothing was learned about it.
    QVERIFY(!poller.daemonStatusFresh());
    QVERIFY(!poller.isRunning());
    QCOMPARE(poller.pid(), std::nullopt);

    // A second poll that gets its answer proves that the killed run no longer counts as in flight.
    writeTool("echo 'launchd loaded : yes'; echo 'pid : 6'\n");
    done = false;
    poller.poll([&] { done = true; });
    QVERIFY(waitFor([&] { return done; }));
    QVERIFY(poller.daemonStatusFresh());
    QVERIFY(poller.isRunning());
    QCOMPARE(poller.pid(), std::optional<int64_t>(6));
}

void StatusPollerCycleTest::quitConfirmationMessage_data()
{
    // The kind travels as an int and is turned back into the enum in the test, so the enum needs
    // no meta-type of its own.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("start");
    // Covers the singular: one "pane", three "panes".
    QTest::newRow("one pane") << int(DaemonQuitWork::Kind::livePanes) << 1 << QStringLiteral("Vorlix has 1 open pane. ");
    QTest::newRow("three panes") << int(DaemonQuitWork::Kind::livePanes) << 3
                                 << QStringLiteral("Vorlix has 3 open panes. ");
    QTest::newRow("active") << int(DaemonQuitWork::Kind::activeConnection) << 0
                            << QStringLiteral("Vorlix has active agent or remote activity. Quitting");
    QTest::newRow("unknown") << int(DaemonQuitWork::Kind::unknown) << 0
                             << QStringLiteral("Vorlix could not verify whether panes are active.");
}

void StatusPollerCycleTest::quitConfirmationMessage()
{
    QFETCH(int, kind);
    QFETCH(int, count);
    QFETCH(QString, start);
    const QString text = DaemonQuit::confirmationMessage({DaemonQuitWork::Kind(kind), count});
    QVERIFY2(text.startsWith(start), qPrintable(text));
    QVERIFY(text.contains(QLatin1String("Quitting will stop the daemon and remote access to this computer.")));
    // An empty message means there is nothing to ask, so quitting needs no confirmation.
    QCOMPARE(DaemonQuit::confirmationMessage(DaemonQuitWork::noLiveWork()), QString());
}

void StatusPollerCycleTest::quitWorkFromThePaneList()
{
    SupervisorRig rig;
    StatusPoller &poller = rig.poller;
    // Turns the callback into a returned value. When no answer comes in time, the comparison gets
    // an unknown kind with a count of -1.
    const auto inspect = [&] {
        std::optional<DaemonQuitWork> work;
        poller.quit().inspect(poller.hasAgentRunning(), [&](DaemonQuitWork w) { work = w; });
        return waitFor([&] { return work.has_value(); }) ? *work : DaemonQuitWork{DaemonQuitWork::Kind::unknown, -1};
    };
    // The %1 and %2 are plain pane ids: this text goes to the script as it is, with no arg() to
    // fill them in. Two entries in the list give two live panes.
    writeTool("echo '[{\"id\":\"%1\"},{\"id\":\"%2\"}]'\n");
    QCOMPARE(inspect(), DaemonQuitWork::livePanes(2));
    writeTool("echo '[]'\n");
    QCOMPARE(inspect(), DaemonQuitWork::noLiveWork());
    // A failed listing must not read as "no panes", or the app would quit without asking.
    writeTool("echo 'not reachable'; exit 1\n");
    QCOMPARE(inspect(), DaemonQuitWork::unknown());
}

void StatusPollerCycleTest::stopWithoutAnAnswerIsNotConfirmed()
{
    // "daemon stop" succeeds but "daemon status" never answers: the app stays open.
    writeTool("if [ \"$1 $2\" = 'daemon stop' ]; then exit 0; fi\nexec sleep 1000\n");
    SupervisorRig rig;
    StatusPoller &poller = rig.poller;
    // Limits the status run that follows the stop; the script's sleep would otherwise hold the
    // test.
    poller.statusCycle().setStatusTimeLimit(300ms);
    QStringList &errors = rig.errors;
    std::optional<bool> stopped;
    poller.quit().stopDaemon([&](bool ok) { stopped = ok; });
    QVERIFY(waitFor([&] { return stopped.has_value(); }));
    QCOMPARE(*stopped, false);
    // The expectation of a stop has to be dropped after a failure; a daemon that ends later would
    // otherwise be taken for a requested stop.
    QVERIFY(!poller.statusCycle().expectingStop());
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors.first().contains(QLatin1String("could not verify")));
}

void StatusPollerCycleTest::failedStopKeepsTheAppOpen()
{
    // Here the stop command itself fails, which gives another message than a stop that worked but
    // could not be verified.
    writeTool("exit 3\n");
    SupervisorRig rig;
    StatusPoller &poller = rig.poller;
    QStringList &errors = rig.errors;
    std::optional<bool> stopped;
    poller.quit().stopDaemon([&](bool ok) { stopped = ok; });
    QVERIFY(waitFor([&] { return stopped.has_value(); }));
    QCOMPARE(*stopped, false);
    QVERIFY(!poller.statusCycle().expectingStop());
    QCOMPARE(errors, QStringList{QStringLiteral("Could not stop the Vorlix daemon. Vorlix is still running.")});
}

void StatusPollerCycleTest::startWithoutTheTool()
{
    SupervisorRig rig;
    StatusPoller &poller = rig.poller;
    QStringList &errors = rig.errors;
    // With no tool in the home the error is reported within the call, so the test compares it
    // without waiting.
    poller.startDaemon();
    QCOMPARE(errors, QStringList{QStringLiteral("Could not start the Vorlix daemon: binary not found at ") + m_home
                                 + QStringLiteral("/bin/vorlix.\n\nPlease reinstall Vorlix Desktop.")});
}

void StatusPollerCycleTest::socketWaitBudget_data()
{
    QTest::addColumn<double>("age");  // negative: no age known
    QTest::addColumn<int>("answerOnPing");  // 0: never
    QTest::addColumn<bool>("ready");
    QTest::addColumn<int>("pings");
    // A silent daemon with no known age is given up after 11 pings; an age of 100 seconds gets the
    // same budget.
    QTest::newRow("silent, no age") << -1.0 << 0 << false << 11;
    QTest::newRow("silent, old daemon") << 100.0 << 0 << false << 11;
    QTest::newRow("first ping") << -1.0 << 1 << true << 1;
    // An answer on ping 14 lies beyond the 11 of the normal budget, so this row passes only
    // because a daemon of age 0 is given longer. The next row has the same answer but no age and
    // stops at 11.
    QTest::newRow("fresh daemon waits longer") << 0.0 << 14 << true << 14;
    QTest::newRow("no age gives up first") << -1.0 << 14 << false << 11;
}

void StatusPollerCycleTest::socketWaitBudget()
{
    QFETCH(double, age);
    QFETCH(int, answerOnPing);
    QFETCH(bool, ready);
    QFETCH(int, pings);
    FakeDaemonTool tool(SystemProcessRunner::shared());
    int count = 0;
    // Counts each ping and says yes from the chosen one on; with 0 it never does.
    tool.ping = [&] {
        ++count;
        return answerOnPing != 0 && count >= answerOnPing;
    };
    // A table cannot hold a missing value in a double column, so a negative age stands for none.
    tool.processAge = [age] { return age < 0 ? std::nullopt : std::optional<double>(age); };
    SupervisorRig rig(StatusPoller::Startup::Manual, &tool);
    StatusPoller &poller = rig.poller;
    poller.readiness().setPauses(shortPauses());
    // The age is read for a known daemon only.
    poller.applyDaemonStatus(DaemonStatusSnapshot::parse(QStringLiteral("launchd loaded : yes\npid : 12\n")));
    QCOMPARE(AsyncWait::wait(poller.readiness().waitForSocketReady(), 30s), ready);
    QCOMPARE(count, pings);
}

void StatusPollerCycleTest::provisioningOutcomes()
{
    using DaemonProvision::Failure;
    // The daemon is reported as stopped, which is the state in which a presented failure asks for
    // its alert.
    writeTool("echo 'launchd loaded : no'\n");
    SupervisorRig rig;
    StatusPoller &poller = rig.poller;
    QSignalSpy alerts(&poller, &StatusPoller::daemonProvisionFailureAlertRequested);

    // Log-only failures publish nothing and raise nothing.
    QVERIFY(!poller.provisioning().applyOutcome(ProvisionWorkOutcome::fail(Failure::testHostRefused)));
    QCOMPARE(poller.daemonProvisionFailure(), std::nullopt);
    // A failure that is only logged does not start a poll either.
    QVERIFY(!poller.statusCycle().pollInFlight());

    // A presented failure polls afresh, then asks for the alert while the daemon is down.
    QVERIFY(!poller.provisioning().applyOutcome(ProvisionWorkOutcome::fail(Failure::replacementFailed)));
    QCOMPARE(poller.daemonProvisionFailure(), std::optional<Failure>(Failure::replacementFailed));
    QCOMPARE(poller.daemonProvisionFailureName(), QStringLiteral("replacementFailed"));
    // The status turns stale at once, and the alert waits for the new poll to confirm that the
    // daemon is down.
    QVERIFY(!poller.daemonStatusFresh());
    QVERIFY(alerts.wait(10000));
    QCOMPARE(alerts.first().at(0).toString(), DaemonProvision::presentationTitleKey(Failure::replacementFailed));
    // The same failure again: no second alert.
    poller.provisioning().applyOutcome(ProvisionWorkOutcome::fail(Failure::replacementFailed));
    // The repeated failure starts no poll, and as the alert comes after a poll, none can follow.
    // The short run below confirms it.
    QVERIFY(!poller.statusCycle().pollInFlight());
    TestWait::run(200);
    QCOMPARE(alerts.count(), 1);

    // A running daemon clears the failure.
    writeTool("echo 'launchd loaded : yes'; echo 'pid : 8'\n");
    bool done = false;
    poller.poll([&] { done = true; });
    QVERIFY(waitFor([&] { return done; }));
    // A daemon seen running makes the earlier failure pointless, so the poll's answer withdraws
    // it.
    QCOMPARE(poller.daemonProvisionFailure(), std::nullopt);

    // Keeping a pinned rollback build publishes its digest; provisioning clears it.
    QVERIFY(poller.provisioning().applyOutcome(ProvisionWorkOutcome::keepInstalled(false, QStringLiteral("abc123"))));
    QCOMPARE(poller.daemonRollbackPinDigest(), std::optional<QString>(QStringLiteral("abc123")));
    QVERIFY(poller.provisioning().applyOutcome(ProvisionWorkOutcome::provisioned(false, false, nullptr, std::nullopt)));
    QCOMPARE(poller.daemonRollbackPinDigest(), std::nullopt);
}

void StatusPollerCycleTest::everyProvisioningFailureEndsChecking_data()
{
    QTest::addColumn<int>("failure");
    // Walks the enum from embeddedMissing to redirectedHomeRefused. A value added between the two
    // gets its row by itself; one added outside them needs the bounds moved.
    for (int f = int(DaemonProvision::Failure::embeddedMissing); f <= int(DaemonProvision::Failure::redirectedHomeRefused); ++f)
        QTest::newRow(qPrintable(DaemonProvision::rawValue(DaemonProvision::Failure(f)))) << f;
}

// Whatever a pass that set up no daemon ends in, the start-up's poll that
// follows it gives the panel a fresh answer (stopped, not "Checking…"), and a
// failure shown to the user gives its reason in the user's language.
void StatusPollerCycleTest::everyProvisioningFailureEndsChecking()
{
    QFETCH(int, failure);
    const auto f = DaemonProvision::Failure(failure);
    LanguageManager::shared().setLanguage(QStringLiteral("de"));
    SupervisorRig rig;
    StatusPoller &poller = rig.poller;
    QSignalSpy alerts(&poller, &StatusPoller::daemonProvisionFailureAlertRequested);
    QVERIFY(!poller.provisioning().applyOutcome(ProvisionWorkOutcome::fail(f)));
    poller.poll();
    const bool fresh = waitFor([&] { return poller.daemonStatusFresh(); }, 10s);
    // The language is shared by the whole process. It is put back before the checks, because a
    // failing check returns at once and would leave later tests in German.
    LanguageManager::shared().setLanguage(QStringLiteral("en"));
    QVERIFY(fresh);
    QVERIFY(!poller.isRunning());
    // Failures that are only logged end here, as they ask for no alert.
    if (!DaemonProvision::shouldPresentToUser(f))
        return;
    // The alert may have come while the test waited for a fresh status, and wait() sees only
    // signals sent from now on, so the count is looked at first.
    QVERIFY(alerts.count() == 1 || alerts.wait(10000));
    const QString text = alerts.first().at(1).toString();
    // Neither the untranslated reason nor its lookup key may show up in the text that was built
    // while German was set.
    QVERIFY2(!text.contains(DaemonProvision::failureReason(f)), qPrintable(text));
    QVERIFY2(!text.contains(DaemonProvision::failureReasonKey(f)), qPrintable(text));
}

// Start after a pass that failed runs the pass again (one alert for the
// failure however often it is pressed), and the panel ends on a fresh answer.
void StatusPollerCycleTest::startAfterAFailedPassTriesItAgain()
{
    const QString shipped = m_home + QStringLiteral("/unpacked/vorlix");
    QVERIFY(QDir().mkpath(m_home + QStringLiteral("/unpacked")));
    // Copies the real daemon binary, so the folder it lies in is what makes the pass reject it.
    QVERIFY(QFile::copy(QStringLiteral(VORLIX_DAEMON_BIN), shipped));
    // A folder anyone may write: not where the system installs its programs.
    QVERIFY(QFile::setPermissions(m_home + QStringLiteral("/unpacked"), QFileDevice::Permissions(0x7777)));
    TempHome::current()->setEnv("VORLIX_EMBEDDED_DAEMON", shipped);
    QFile::remove(ProvisionLog::path());
    // Each finished pass writes one end line, so counting them tells how often provisioning ran.
    const auto passes = [] {
        QFile log(ProvisionLog::path());
        return log.open(QIODevice::ReadOnly) ? log.readAll().count("phase=provision.end") : 0;
    };
    SupervisorRig rig;
    StatusPoller &poller = rig.poller;
    QSignalSpy alerts(&poller, &StatusPoller::daemonProvisionFailureAlertRequested);
    QVERIFY(!AsyncWait::wait(poller.provisioning().provisionIfNeeded()));
    QCOMPARE(poller.daemonProvisionFailure(), std::optional(DaemonProvision::Failure::embeddedUntrusted));
    QCOMPARE(passes(), 1);
    for (int press = 1; press <= 3; ++press) {
        poller.startDaemon();
        // The first pass wrote one line, so press 1 must bring the count to 2 and press 3 to 4.
        // Waiting here also keeps a press from falling into the pass before it.
        QVERIFY(waitFor([&] { return passes() == 1 + press; }));
        QVERIFY(waitFor([&] { return poller.daemonStatusFresh(); }, 10s));
    }
    TempHome::current()->unsetEnv("VORLIX_EMBEDDED_DAEMON");
    QCOMPARE(alerts.count(), 1);
    QCOMPARE(rig.errors, QStringList());
    // The rejected binary was never put in place, not even by the repeated presses.
    QVERIFY(!QFileInfo::exists(m_home + QStringLiteral("/bin/vorlix")));
}

void StatusPollerCycleTest::buildSmokeProvisioningIsRefused()
{
    SupervisorRig rig;
    StatusPoller &poller = rig.poller;
    TempHome::current()->setEnv("VORLIX_DESKTOP_BUILD_SMOKE", QStringLiteral("1"));
    const bool usable = AsyncWait::wait(poller.provisioning().provisionIfNeeded());
    TempHome::current()->unsetEnv("VORLIX_DESKTOP_BUILD_SMOKE");
    QVERIFY(!usable);
    // The refusal returns false but publishes no failure, so the user sees no alert for it.
    QCOMPARE(poller.daemonProvisionFailure(), std::nullopt);
}

void StatusPollerCycleTest::fullDiskAccessGrantRestartsOnce()
{
    // The tool accepts all commands, so the restart started below can finish.
    writeTool("exit 0\n");
    const auto status = [](const char *fda) {
        return DaemonStatusSnapshot::parse(QStringLiteral("launchd loaded : yes\npid : 3\nfull disk access : %1\n")
                                               .arg(QLatin1String(fda)));
    };
    {
        // Granted on the first status: nothing to restart.
        SupervisorRig rig;
        StatusPoller &poller = rig.poller;
        // A restart is due only on a change from denied to granted. A first status that already
        // says granted has no earlier one to compare with.
        poller.applyDaemonStatus(status("granted"));
        QVERIFY(!poller.statusCycle().expectingStop());
    }
    SupervisorRig rig;
    StatusPoller &poller = rig.poller;
    poller.applyDaemonStatus(status("denied"));
    QVERIFY(!poller.statusCycle().expectingStop());
    poller.applyDaemonStatus(status("granted"));
    QVERIFY(poller.statusCycle().expectingStop());  // the clean restart is under way
    // The first restart has to be over before the second change is fed in; its flag would
    // otherwise still be set and look like a second restart.
    QVERIFY(TestWait::until([&] { return !poller.statusCycle().expectingStop(); }, TestTime::ms(30000)));
    poller.applyDaemonStatus(status("denied"));
    poller.applyDaemonStatus(status("granted"));
    QVERIFY(!poller.statusCycle().expectingStop());  // once per run
}

void StatusPollerCycleTest::rollbackPinThatCannotBeClearedStays()
{
    // A pin that cannot be removed (here a folder with contents) keeps the digest and provisions nothing.
    QVERIFY(QDir().mkpath(m_home + QStringLiteral("/daemon/rollback-pin.sha256/x")));
    SupervisorRig rig;
    StatusPoller &poller = rig.poller;
    // Publishes a digest as a pinned build would, so there is something that must survive the
    // failed clearing.
    poller.provisioning().applyOutcome(ProvisionWorkOutcome::keepInstalled(false, QStringLiteral("feed")));
    QStringList &errors = rig.errors;
    poller.resumeAutomaticDaemonUpdates();
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors.first().startsWith(QStringLiteral("Vorlix could not clear the daemon rollback pin at ") + m_home
                                      + QStringLiteral("/daemon/rollback-pin.sha256.")));
    QCOMPARE(poller.daemonRollbackPinDigest(), std::optional<QString>(QStringLiteral("feed")));
}

void StatusPollerCycleTest::autoAttachRunsOnce()
{
    const QString runs = m_home + QStringLiteral("/auto-attach-runs");
    // Logs its first three arguments and its PATH, then answers with the JSON result, so one line
    // in the file stands for one run.
    writeTool(QStringLiteral("echo \"$1 $2 $3 PATH=$PATH\" >> '%1'; echo '  {\"ok\":true,\"panes\":0}'\n")
                  .arg(runs)
                  .toUtf8());
    SupervisorRig rig;
    StatusPoller &poller = rig.poller;
    poller.preflight().attemptAutoAttach();
    // The second call comes while the first may still be running and must be ignored for that
    // reason too.
    poller.preflight().attemptAutoAttach();
    QVERIFY(poller.preflight().autoAttachAttempted());
    QVERIFY(TestWait::until([&] { return QFile::exists(runs); }, TestTime::ms(20000)));
    // A wrongly started second run would write its line a little later, so the test gives it half
    // a second before counting.
    TestWait::run(500);
    QFile file(runs);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    QCOMPARE(lines.size(), 1);
    // Besides the arguments this checks the search path the tool is given: it has to start with
    // /usr/local/bin.
    QVERIFY(lines.first().startsWith("daemon auto-attach --json PATH=/usr/local/bin:"));
}

void StatusPollerCycleTest::statusPollIsNotQueuedBehindLongRuns()
{
    // Every command but `daemon status` blocks, as stopping, pairing or a
    // service installation may; more of them than any shared pool has threads.
    // They block for 4 s, or until the test lets them go once it has checked.
    const QString release = m_home + QStringLiteral("/release");
    // Twenty steps of 0.2 seconds make the 4 second limit; the release file is looked for before
    // each step.
    writeTool(QStringLiteral("if [ \"$1 $2\" = 'daemon status' ]; then echo 'launchd loaded : yes'; echo 'pid : 42'; exit 0; fi\n"
                             "for step in $(seq 20); do [ -e '%1' ] && exit 0; sleep 0.2; done\n")
                  .arg(release)
                  .toUtf8());
    SupervisorRig rig;
    StatusPoller &poller = rig.poller;
    // Held by shared_ptr because the callbacks of the long runs can still come after a failed
    // check has left this function.
    auto finished = std::make_shared<int>(0);
    DaemonTool &tool = poller.tool();
    // One more than the largest pool, so whichever pool the long runs share has no free thread
    // left. A status poll queued in it would have to wait for them.
    const int longRuns
        = std::max({QThread::idealThreadCount(), tool.workPool().maxThreadCount(), tool.statusPool().maxThreadCount()}) + 1;
    for (int run = 0; run < longRuns; ++run)
        poller.quit().inspect(poller.hasAgentRunning(), [finished](DaemonQuitWork) { ++*finished; });
    QElapsedTimer clock;
    clock.start();
    bool polled = false;
    poller.poll([&] { polled = true; });
    // Unscaled: the poll must end before the long runs do.
    QVERIFY(TestWait::until([&] { return polled; }, 3500));
    QCOMPARE(*finished, 0);  // the long runs are still under way
    QVERIFY(poller.isRunning());
    QVERIFY(clock.elapsed() < 3500);
    // Creating the file lets the blocked scripts exit, and the wait below sees to it that all
    // callbacks have come before the rig goes.
    QFile gate(release);
    QVERIFY(gate.open(QIODevice::WriteOnly));
    gate.close();
    QVERIFY(waitFor([&] { return *finished == longRuns; }));
}

void StatusPollerCycleTest::pollWaitEndsWithItsCycle()
{
    writeTool("sleep 1; echo 'launchd loaded : yes'\n");
    // Held by pointer so that it can be destroyed in the middle of the test.
    auto rig = std::make_unique<SupervisorRig>();
    QCoro::Task<> waiting = rig->context.daemonStatus.pollAwaiting();
    // Gives the status run time to start, so that the rig is destroyed during the run and not
    // before it.
    TestWait::run(200);
    // The owner goes while its status run is under way; the wait must end with
    // it, not at its own bound.
    rig.reset();
    // Awaited after its owner is gone; the bound makes a wait that is never completed fail the
    // test instead of holding it up.
    AsyncWait::wait(std::move(waiting), TestTime::limit(2s));
}

void StatusPollerCycleTest::forcedReloadGivesUpAfterThreeRepairPasses()
{
    // A service that never comes up: every installation fails.
    writeTool("case \"$1 $2\" in\n"
              "  'daemon status') echo 'launchd loaded : no' ;;\n"
              "  'daemon install-service') echo x >> \"$VORLIX_HOME/installs\"; exit 1 ;;\n"
              "esac\n");
    QFile::remove(ProvisionLog::path());  // only this reload's lines
    SupervisorRig rig;
    StatusPoller &poller = rig.poller;
    poller.readiness().setPauses(shortPauses());
    poller.readiness().forceReload();
    QVERIFY(poller.readiness().reloadInFlight());
    poller.readiness().forceReload();  // one at a time: ignored
    QVERIFY(waitFor([&] { return !poller.readiness().reloadInFlight(); }, 60s));
    // The phases come in this fixed order, and the three repair passes together end in a single
    // repair.end line.
    QCOMPARE(reloadPhases(), (QStringList{QStringLiteral("begin"), QStringLiteral("install-wait.end"),
                                          QStringLiteral("plist.end"), QStringLiteral("bootout.end"),
                                          QStringLiteral("bootstrap.end"), QStringLiteral("kickstart.end"),
                                          QStringLiteral("repair.end")}));
    // The missing unit written once, then four bootstraps and three repair
    // passes of four each.
    QFile installs(m_home + QStringLiteral("/installs"));
    QVERIFY(installs.open(QIODevice::ReadOnly));
    // That makes 17 lines, one for each install-service call the script refused. A change to the
    // number of tries or passes shows up here.
    QCOMPARE(installs.readAll().count('\n'), 1 + 4 + 3 * 4);
    // The reload ends with a poll.
    QVERIFY(waitFor([&] { return poller.daemonStatusFresh(); }));
    QVERIFY(!poller.isRunning());
}

void StatusPollerCycleTest::convergenceGivesUpAfterThreeAttempts()
{
    // A trusted build whose service never comes up.
    writeTool("case \"$1 $2\" in\n"
              "  'daemon status') echo 'launchd loaded : no' ;;\n"
              "  'daemon install-service') exit 1 ;;\n"
              "esac\n");
    const QString bin = m_home + QStringLiteral("/bin/vorlix");
    // Signs the script with the test build's release key and puts the result beside it as .sig.
    // This has to follow writeTool, since a signature fits only the exact bytes that were signed.
    ProcessRequest signing;
    signing.program = QStringLiteral(VORLIX_OPENSSL_TOOL);
    signing.arguments = {QStringLiteral("pkeyutl"), QStringLiteral("-sign"), QStringLiteral("-rawin"),
                         QStringLiteral("-inkey"), QStringLiteral(VORLIX_RELEASE_SIGNING_KEY), QStringLiteral("-in"),
                         bin, QStringLiteral("-out"), bin + QStringLiteral(".sig")};
    signing.timeout = 30s;
    QVERIFY(SystemProcessRunner::shared().run(signing).succeeded());
    // Checks the precondition: the signature has to be accepted, or the steps below would not be
    // testing a trusted build.
    QVERIFY(DaemonProvision::hasTrustedReleaseSignature(bin));

    QFile::remove(ProvisionLog::path());  // only this cycle's lines
    SupervisorRig rig;
    StatusPoller &poller = rig.poller;
    const DaemonReadiness::Pauses pauses = shortPauses();
    poller.readiness().setPauses(pauses);
    poller.readiness().evaluateConvergenceStep();
    // The step counts its attempt and starts the reload before it returns.
    QCOMPARE(poller.readiness().autostartAttempts(), 1);
    QVERIFY(poller.readiness().reloadInFlight());
    // Reloads at about 0 s, 0.4 s and 1 s (one still running is not doubled),
    // a last poll near 1.6 s, then nothing until the counter is reset.
    QVERIFY(waitFor([&] { return poller.readiness().autostartAttempts() == 3 && !poller.readiness().reloadInFlight(); }, 40s));
    // Waits 0.6 + 2 = 2.6 seconds, longer than the pause before a later reload, so a fourth
    // attempt would have had time to start.
    TestWait::run(int((pauses.laterReload + 2s).count()));
    const qsizetype reloads = reloadPhases().count(QStringLiteral("begin"));
    // Three attempts do not have to mean three reloads: an attempt that finds one still running
    // starts none.
    QVERIFY(reloads >= 1 && reloads <= 3);
    // Asked once more after giving up, the step has to leave the counter at 3 and start no reload.
    poller.readiness().evaluateConvergenceStep();
    TestWait::run(int((pauses.laterReload + 1s).count()));
    QCOMPARE(poller.readiness().autostartAttempts(), 3);
    QVERIFY(!poller.readiness().reloadInFlight());
    QCOMPARE(reloadPhases().count(QStringLiteral("begin")), reloads);
    // Giving up is not a provisioning failure, so none is shown.
    QCOMPARE(poller.daemonProvisionFailure(), std::nullopt);
}

// A running daemon that is not paired yet gets its readiness check too, and
// the check ends: with its answer, or with why it could not find out.
void StatusPollerCycleTest::readinessCheckOfAnUnpairedDaemonEnds_data()
{
    // The column holds the body of the fake tmux script, so a row decides what the check hears
    // from it.
    QTest::addColumn<QByteArray>("tmux");
    QTest::addColumn<QString>("problem");
    QTest::newRow("tmux answers") << QByteArray("printf 'bash\\n'\n") << QString();
    QTest::newRow("tmux fails: why") << QByteArray("echo 'lost server' >&2; exit 1\n") << QStringLiteral("lost server");
}

void StatusPollerCycleTest::readinessCheckOfAnUnpairedDaemonEnds()
{
    QFETCH(QByteArray, tmux);
    QFETCH(QString, problem);
    // The tmux the check finds first: in the home's own tools.
    const QString tools = QDir::homePath() + QStringLiteral("/.local/bin");
    QVERIFY(QDir().mkpath(tools));
    QFile fake(tools + QStringLiteral("/tmux"));
    QVERIFY(fake.open(QIODevice::WriteOnly | QIODevice::Truncate));
    fake.write("#!/bin/sh\n" + tmux);
    fake.close();
    QVERIFY(fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The daemon runs but is not paired, the state in which the check must still be made.
    writeTool("echo 'launchd loaded : yes'; echo 'pid : 42'; echo 'paired : no'\n");
    TempHome::current()->standInTmuxSocket();

    SupervisorRig rig;
    StatusPoller &poller = rig.poller;
    // The check is not called here: the poll that finds the daemon running has to start it.
    poller.poll();
    QVERIFY(waitFor([&] { return poller.isRunning(); }));
    QVERIFY(!poller.isPaired());
    QVERIFY(waitFor([&] { return poller.preflightChecked(); }));
    // Holds in both rows: tmux counts as present when it is found, even if its answer is an error.
    QVERIFY(poller.hasTmux());
    QVERIFY(!poller.hasAgentRunning());
    if (problem.isEmpty()) {
        QCOMPARE(poller.preflightProblem(), QString());
    } else {
        QVERIFY2(poller.preflightProblem().contains(problem), qPrintable(poller.preflightProblem()));
        // Shown already, the reason is worded again in a new language.
        const QString english = poller.preflightProblem();
        // The spy expects two signals, one for the change to German and one for the change back to
        // English.
        QSignalSpy wordedAgain(&poller, &StatusPoller::preflightProblemChanged);
        LanguageManager::shared().setLanguage(QStringLiteral("de"));
        const QString german = poller.preflightProblem();
        LanguageManager::shared().setLanguage(QStringLiteral("en"));
        // The sentence around the reason has to change with the language, while tmux's own words
        // "lost server" stay as they are.
        QVERIFY2(german != english && german.contains(problem), qPrintable(german));
        QCOMPARE(wordedAgain.size(), 2);
    }
    // Removed so that the checks of later tests do not find this tmux.
    QVERIFY(fake.remove());
}

// The check runs at every poll: it starts tmux itself (not through env) and
// finds the agent tools without a child process, on PATH too.
void StatusPollerCycleTest::readinessCheckStartsTmuxAlone()
{
    const QString tmux = QDir::homePath() + QStringLiteral("/.local/bin/tmux");
    // The agent lies in a folder that only the changed PATH names, so finding it proves that PATH
    // is searched.
    const QString agent = TempHome::current()->path(QStringLiteral("elsewhere/bin/codex"));
    for (const QString &path : {tmux, agent}) {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("#!/bin/sh\n");
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    const QString path = qEnvironmentVariable("PATH");
    // The folder is put in front of the old PATH, which is kept so that it can be restored.
    TempHome::current()->setEnv("PATH", QFileInfo(agent).path() + QStringLiteral(":") + path);
    TempHome::current()->standInTmuxSocket();
    // The runner starts nothing: it records each request and answers "claude", which the check has
    // to read as a pane with an agent running.
    FakeProcessRunner runner([](const ProcessRequest &) { return FakeProcessRunner::exited(0, "claude\n"); });
    FakeDaemonTool tool(runner);
    SupervisorRig rig(StatusPoller::Startup::Manual, &tool);
    rig.poller.runPreflightChecks();
    const bool checked = waitFor([&] { return rig.poller.preflightChecked(); });
    // Put back before the checks, so a failing one cannot leave the changed PATH to later tests.
    TempHome::current()->setEnv("PATH", path);
    QVERIFY(checked);
    // Comes from the codex file on PATH, whereas the running agent below comes from the pane list.
    QVERIFY(rig.poller.hasAgentBinary());
    QVERIFY(rig.poller.hasAgentRunning());
    const QList<ProcessRequest> requests = runner.requests();
    // A single request for both answers means that looking for the agent tools started no process.
    QCOMPARE(requests.size(), 1);
    // The program is the full path of tmux itself; a start through env would show env here.
    QCOMPARE(requests.first().program, tmux);
    QCOMPARE(requests.first().arguments.value(0), QStringLiteral("list-panes"));
}

VORLIX_TEST_MAIN_CORE(StatusPollerCycleTest)
#include "StatusPollerCycleTest.moc"
