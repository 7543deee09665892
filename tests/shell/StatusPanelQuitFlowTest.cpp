/*
 * Drives StatusPanelQuitFlow over a StatusPoller and a command-line tool installed in a temporary
 * home. Each test polls once, so that the poller knows the daemon's state, then starts the flow
 * and watches for the request to end the app, the question and the stopping state. The tests share
 * the installed tool, the service and the tmux socket, and these outlive a single test. That is
 * why the order of the slots matters and why a test that replaces the tool puts it back.
 */
#include "support/PollerDaemonHome.h"
#include "support/SupervisorRig.h"
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <Shell/StatusPanelQuitFlow.h>
#include <Supervision/StatusPoller.h>

#include <Platform/ProcessRunner.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

// Quitting from the status panel against the reference daemon in the
// temporary home: the daemon is stopped (after a confirmation when panes are
// open) before the app ends, and a failed stop keeps the app open.
class StatusPanelQuitFlowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    // Qt Test runs the slots in the order of their declaration. This one stands before those that
    // run install-service, so that its poll finds no running daemon.
    void stoppedDaemonQuitsAtOnce();
    void noLiveWorkStopsWithoutAsking();
    void openPaneAsksFirst();
    void failedStopKeepsTheAppOpen();

private:
    ProcessResult run(const QString &program, const QStringList &arguments)
    {
        ProcessRequest request;
        request.program = program;
        request.arguments = arguments;
        request.timeout = 60s;
        return SystemProcessRunner::shared().run(request);
    }
    ProcessResult tool(const QStringList &arguments) { return run(m_bin, arguments); }
    ProcessResult tmux(const QStringList &arguments)
    {
        // An empty configuration keeps the user's own tmux settings out, and the socket inside the
        // test home keeps kill-server away from sessions on any other socket.
        return run(QStringLiteral("tmux"),
                   QStringList{QStringLiteral("-f"), QStringLiteral("/dev/null"), QStringLiteral("-S"),
                               m_home + QStringLiteral("/daemon/tmux.sock")} + arguments);
    }
    static void pollOnce(StatusPoller &poller)
    {
        // poll() reports through its callback, so this waits up to 30 seconds for it while events
        // go on being handled.
        bool done = false;
        poller.poll([&] { done = true; });
        QVERIFY(TestWait::until([&] { return done; }, 30000));
    }
    void installDaemon(const QString &source)
    {
        // QFile::copy() does not overwrite an existing file, so the old one has to go first.
        QFile::remove(m_bin);
        QVERIFY(QFile::copy(source, m_bin));
        QVERIFY(QFile::setPermissions(m_bin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    QString m_home;
    QString m_bin;
};

void StatusPanelQuitFlowTest::initTestCase()
{
    m_bin = PollerDaemonHome::install();
    QVERIFY(!m_bin.isEmpty());
    m_home = TempHome::current()->path(QStringLiteral("vorlix-home"));
    // The flow must call this very file. If the path differed, putting a script in its place, as
    // failedStopKeepsTheAppOpen() does, would have no effect.
    QCOMPARE(DaemonTool::binaryPath(), m_bin);
}

void StatusPanelQuitFlowTest::cleanupTestCase()
{
    // Puts the daemon's binary back before asking for a stop, because the script of the last test
    // answers every stop with a failure and may still be in place if that test ended early. The
    // results are not looked at, as there may be nothing left to stop.
    installDaemon(QStringLiteral(VORLIX_DAEMON_BIN));
    tool({QStringLiteral("daemon"), QStringLiteral("stop")});
    tmux({QStringLiteral("kill-server")});
}

void StatusPanelQuitFlowTest::stoppedDaemonQuitsAtOnce()
{
    SupervisorRig rig;
    StatusPoller &poller = rig.poller;
    pollOnce(poller);
    QVERIFY(!poller.isRunning());
    StatusPanelQuitFlow flow(poller);
    int terminated = 0;
    QObject::connect(&flow, &StatusPanelQuitFlow::terminateRequested, &flow, [&] { ++terminated; });
    QSignalSpy asked(&flow, &StatusPanelQuitFlow::confirmationRequested);
    flow.start();
    // Compared without waiting: with the daemon stopped, start() must ask for the end of the app
    // before it returns.
    QCOMPARE(terminated, 1);
    QCOMPARE(asked.count(), 0);
    QVERIFY(!poller.statusCycle().expectingStop());
}

void StatusPanelQuitFlowTest::noLiveWorkStopsWithoutAsking()
{
    QVERIFY(tool({QStringLiteral("daemon"), QStringLiteral("install-service")}).succeeded());
    SupervisorRig rig;
    StatusPoller &poller = rig.poller;
    QStringList &errors = rig.errors;
    pollOnce(poller);
    QVERIFY(poller.isRunning());

    StatusPanelQuitFlow flow(poller);
    int terminated = 0;
    QObject::connect(&flow, &StatusPanelQuitFlow::terminateRequested, &flow, [&] { ++terminated; });
    QSignalSpy asked(&flow, &StatusPanelQuitFlow::confirmationRequested);
    QSignalSpy stopping(&flow, &StatusPanelQuitFlow::isStoppingForQuitChanged);
    flow.start();
    // Waits for the stopping state, so that the second start() falls into a stop under way and not
    // into the time before it.
    QVERIFY(TestWait::until([&] { return flow.isStoppingForQuit(); }, 30000));
    flow.start();  // a second click while stopping does nothing
    QVERIFY(TestWait::until([&] { return terminated > 0; }, 60000));
    QCOMPARE(terminated, 1);
    QCOMPARE(asked.count(), 0);
    QVERIFY(!flow.isStoppingForQuit());
    // One change to true and one back to false. A second start() that began another stop could
    // show up here or in the count of terminations.
    QCOMPARE(stopping.count(), 2);
    // The test makes no poll of its own here, so the poller must already know of the stop when the
    // app is asked to end.
    QVERIFY(!poller.isRunning());
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
}

void StatusPanelQuitFlowTest::openPaneAsksFirst()
{
    QVERIFY(tool({QStringLiteral("daemon"), QStringLiteral("install-service")}).succeeded());
    // A new detached session has one window with one pane, which is the "1 open pane" expected in
    // the message below.
    const ProcessResult session = tmux({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-s"),
                                        QStringLiteral("quit-test")});
    QVERIFY2(session.succeeded(), session.standardError.constData());
    SupervisorRig rig;
    StatusPoller &poller = rig.poller;
    pollOnce(poller);
    QVERIFY(poller.isRunning());

    StatusPanelQuitFlow flow(poller);
    int terminated = 0;
    QObject::connect(&flow, &StatusPanelQuitFlow::terminateRequested, &flow, [&] { ++terminated; });
    QSignalSpy asked(&flow, &StatusPanelQuitFlow::confirmationRequested);

    // Cancelling changes nothing.
    flow.start();
    // QSignalSpy::wait() counts only signals that arrive after it is called, so the question has
    // to come after start() has returned.
    QVERIFY(asked.wait(30000));
    QVERIFY(flow.awaitingConfirmation());
    const QString message = asked.first().first().toString();
    QVERIFY2(message.startsWith(QStringLiteral("Vorlix has 1 open pane. Quitting will stop the daemon")),
             qPrintable(message));
    QCOMPARE(flow.confirmationMessage(), message);
    flow.cancel();
    QVERIFY(!flow.awaitingConfirmation());
    QVERIFY(!flow.isStoppingForQuit());
    // A fresh poll is needed, because the state read earlier would still say running even if
    // cancelling had stopped the daemon.
    pollOnce(poller);
    QVERIFY(poller.isRunning());
    QCOMPARE(terminated, 0);

    // Confirming stops the daemon, then the app ends.
    flow.start();
    // The spy still holds the first question, but wait() returns true only for a new one, so
    // cancelling must have left the flow able to ask again.
    QVERIFY(asked.wait(30000));
    flow.confirm();
    QVERIFY(flow.isStoppingForQuit());
    QVERIFY(TestWait::until([&] { return terminated > 0; }, 60000));
    QVERIFY(!poller.isRunning());
    QVERIFY(!flow.isStoppingForQuit());
    // The tmux server is a process of its own and would outlive this test with its session.
    tmux({QStringLiteral("kill-server")});
}

void StatusPanelQuitFlowTest::failedStopKeepsTheAppOpen()
{
    // A tool that reports a running daemon with no panes and cannot stop it.
    const QString script = QStringLiteral(
        "#!/bin/sh\n"
        "case \"$1 $2\" in\n"
        "  'daemon status') printf 'launchd loaded : yes\\npid : 4242\\npaired : yes\\nversion : 1.0\\n' ;;\n"
        "  'panes --json') echo '[]' ;;\n"
        "  'daemon stop') echo 'refused' >&2; exit 1 ;;\n"
        "esac\n");
    // Removing the old file gives the script a new one; Linux refuses to open a program for
    // writing while it runs.
    QFile::remove(m_bin);
    QFile file(m_bin);
    // The empty pane list lets the flow go on to the stop without a question, and there the script
    // writes to standard error and exits with 1. Any other command matches no case and ends with 0
    // and no output.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(script.toUtf8());
    file.close();
    QVERIFY(QFile::setPermissions(m_bin, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    SupervisorRig rig;
    StatusPoller &poller = rig.poller;
    QStringList &errors = rig.errors;
    pollOnce(poller);
    QVERIFY(poller.isRunning());
    StatusPanelQuitFlow flow(poller);
    int terminated = 0;
    QObject::connect(&flow, &StatusPanelQuitFlow::terminateRequested, &flow, [&] { ++terminated; });
    flow.start();
    // The error is awaited first, since isStoppingForQuit() is also false before the stop has
    // begun and could end the second wait too early.
    QVERIFY(TestWait::until([&] { return !errors.isEmpty(); }, 30000));
    QVERIFY(TestWait::until([&] { return !flow.isStoppingForQuit(); }, 10000));
    QCOMPARE(terminated, 0);
    QCOMPARE(errors, QStringList{QStringLiteral("Could not stop the Vorlix daemon. Vorlix is still running.")});
    QVERIFY(!poller.statusCycle().expectingStop());
    // Done here for whatever runs next; cleanupTestCase() does it again in case a check above
    // returned early.
    installDaemon(QStringLiteral(VORLIX_DAEMON_BIN));
}

VORLIX_TEST_MAIN_CORE(StatusPanelQuitFlowTest)
#include "StatusPanelQuitFlowTest.moc"
