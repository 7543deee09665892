/*
 * Runs real child processes, mostly short /bin/sh scripts, and checks how each run ends, what
 * output is kept and which thread receives it. A test fills a ProcessRequest, passes it to run(),
 * start() or startDetached(), and compares the outcome and captured bytes; one test uses
 * FakeProcessRunner and starts no child. shellRequest() builds the usual request, and
 * StreamedLines gathers lines handed over on another thread. Time bounds are set well below the
 * scripts' 60 s sleeps, so a child that was not ended early shows up as a failure.
 */
#include "support/TestMain.h"
#include "support/TestWait.h"

#include <Platform/ProcessRunner.h>

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QThread>

#include <QCoroTask>

using namespace std::chrono_literals;

class ProcessRunnerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void runsWithArgumentsAndEnvironment();
    void exitStatusAndStderr();
    void drainsLargeOutput();
    void timeoutKillsProcessGroup();
    void missingProgram();
    void feedsStandardInput();
    void fakeRecordsRequests();
    void capsEndTheChild_data();
    void capsEndTheChild();
    void streamsLinesAsTheyArePrinted();
    void silenceEndsTheRun();
    void mergesErrorIntoOutput();
    void terminateGraceLetsTheChildFinish();
    void startRunsOffTheCallingThreadAndCanBeStopped();
    void closingTheRunnerEndsItsRuns();
    void detachedChildRunsInASessionOfItsOwn();
};

namespace runnerTest {

// Runs `script` with /bin/sh.
ProcessRequest shellRequest(const QString &script)
{
    ProcessRequest request;
    request.program = QStringLiteral("/bin/sh");
    request.arguments = {QStringLiteral("-c"), script};
    // Bounds scripts that never end by themselves, such as "exec yes": if a cap does not fire, the
    // test fails with another outcome instead of hanging.
    request.timeout = 60s;
    return request;
}

// Collects a streamed run's lines, from the runner's thread.
struct StreamedLines {
    // Guards lines while a run is streaming. The tests read lines directly only after run() has
    // returned.
    QMutex mutex;
    QList<QByteArray> lines;
    std::function<void(const QByteArray &)> handler()
    {
        // The handler keeps a pointer to this object, so the object must outlive the run that uses
        // it.
        return [this](const QByteArray &line) {
            QMutexLocker lock(&mutex);
            lines << line;
        };
    }
    qsizetype count()
    {
        QMutexLocker lock(&mutex);
        return lines.size();
    }
};

} // namespace runnerTest

using namespace runnerTest;

void ProcessRunnerTest::runsWithArgumentsAndEnvironment()
{
    ProcessRequest request;
    request.program = QStringLiteral("/bin/sh");
    // The argument is passed as one word: no shell expansion of outside text.
    request.arguments = {QStringLiteral("-c"), QStringLiteral("printf '%s|%s' \"$1\" \"$VORLIX_X\""),
                         QStringLiteral("sh"), QStringLiteral("a b;$(id)")};
    // The value itself holds equals signs: only the first one may part the name from the value.
    request.environment = {QStringLiteral("VORLIX_X=value=with=equals"), QStringLiteral("PATH=/usr/bin:/bin")};
    const ProcessResult result = SystemProcessRunner::shared().run(request);
    QVERIFY(result.succeeded());
    // After "sh -c script", the next word fills $0, so "sh" takes that place and "a b;$(id)"
    // arrives as $1. It comes back unsplit and unexpanded.
    QCOMPARE(result.standardOutput, QByteArray("a b;$(id)|value=with=equals"));
}

void ProcessRunnerTest::exitStatusAndStderr()
{
    ProcessRequest request;
    request.program = QStringLiteral("/bin/sh");
    request.arguments = {QStringLiteral("-c"), QStringLiteral("echo oops >&2; exit 3")};
    const ProcessResult result = SystemProcessRunner::shared().run(request);
    // A non-zero exit is still Exited, not a failure to start. Only succeeded() also takes the
    // exit code into account, so it is false here for code 3.
    QCOMPARE(result.outcome, ProcessResult::Outcome::Exited);
    QCOMPARE(result.exitCode, 3);
    QCOMPARE(result.standardError, QByteArray("oops\n"));
    QVERIFY(!result.succeeded());
}

void ProcessRunnerTest::drainsLargeOutput()
{
    // Far more than a pipe buffer on both streams: must not dead-lock.
    ProcessRequest request;
    request.program = QStringLiteral("/bin/sh");
    // The streams are filled one after the other. A runner that read stderr to its end first would
    // leave the first head blocked on a full stdout pipe, and stderr would never end.
    request.arguments = {QStringLiteral("-c"),
                         QStringLiteral("head -c 3000000 /dev/zero; head -c 2000000 /dev/zero >&2")};
    // Turns a dead-lock into a timed-out result that fails the check below.
    request.timeout = 20s;
    const ProcessResult result = SystemProcessRunner::shared().run(request);
    QVERIFY2(result.succeeded(), qPrintable(result.errorText));
    QCOMPARE(result.standardOutput.size(), 3000000);
    QCOMPARE(result.standardError.size(), 2000000);
}

void ProcessRunnerTest::timeoutKillsProcessGroup()
{
    TempHome *home = TempHome::current();
    const QString marker = home->path(QStringLiteral("grandchild-alive"));
    ProcessRequest request;
    request.program = QStringLiteral("/bin/sh");
    // The grandchild would write the marker after 2 s unless the whole group is killed.
    request.arguments = {QStringLiteral("-c"),
                         QStringLiteral("(sleep 2; touch '%1') & echo started; sleep 60").arg(marker)};
    // Must stay well under the grandchild's 2 s, so that the kill comes before the marker is due.
    request.timeout = 300ms;
    QElapsedTimer timer;
    timer.start();
    const ProcessResult result = SystemProcessRunner::shared().run(request);
    QCOMPARE(result.outcome, ProcessResult::Outcome::TimedOut);
    // The bound lies far above the 300 ms timeout and far below the shell's 60 s sleep, so a slow
    // machine passes but waiting for the child does not.
    QVERIFY(timer.elapsed() < 10000);
    // What the child printed before it was killed is still handed back.
    QCOMPARE(result.standardOutput, QByteArray("started\n"));
    // The marker's absence proves nothing until its time has passed: about 0.3 s of run plus 2.5 s
    // of waiting goes beyond the 2 s at which a surviving grandchild would create it.
    TestWait::run(2500);
    QVERIFY(!QFile::exists(marker));
}

void ProcessRunnerTest::missingProgram()
{
    ProcessRequest request;
    request.program = QStringLiteral("/nonexistent/program");
    const ProcessResult result = SystemProcessRunner::shared().run(request);
    // A program that cannot be started is reported in the result itself, as an outcome with a
    // text.
    QCOMPARE(result.outcome, ProcessResult::Outcome::FailedToStart);
    QVERIFY(!result.errorText.isEmpty());
}

void ProcessRunnerTest::feedsStandardInput()
{
    ProcessRequest request;
    request.program = QStringLiteral("/bin/cat");
    request.standardInput = QByteArray("secret-token\n");
    const ProcessResult result = SystemProcessRunner::shared().run(request);
    // cat ends only at the end of its input, so success also shows that the runner closes the
    // child's stdin after writing the bytes.
    QVERIFY(result.succeeded());
    QCOMPARE(result.standardOutput, QByteArray("secret-token\n"));
}

void ProcessRunnerTest::fakeRecordsRequests()
{
    // The fake's reply is computed from the request, so the output below shows that the request
    // reached the function unchanged, while requests() shows that it was recorded as well.
    FakeProcessRunner fake([](const ProcessRequest &request) {
        return FakeProcessRunner::exited(0, request.arguments.join(QLatin1Char(' ')).toUtf8());
    });
    ProcessRequest request;
    request.program = QStringLiteral("vorlix");
    request.arguments = {QStringLiteral("daemon"), QStringLiteral("status")};
    QCOMPARE(fake.run(request).standardOutput, QByteArray("daemon status"));
    QCOMPARE(fake.requests().size(), 1);
    QCOMPARE(fake.requests().first().program, QStringLiteral("vorlix"));
}

// A child that prints without bound is ended once it passes a cap, with a
// clear reason; what is kept stays within the caps.
void ProcessRunnerTest::capsEndTheChild_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("streamed");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("reason");
    // Exact sizes, not upper bounds: the kept bytes are cut at the cap even if the last read went
    // past it.
    QTest::addColumn<qsizetype>("keptOutput");
    QTest::addColumn<qsizetype>("keptError");
    using Outcome = ProcessResult::Outcome;
    QTest::newRow("output without end") << QStringLiteral("exec yes") << false << int(Outcome::OutputTooLarge)
                                        << QStringLiteral("printed more than 1 MiB") << qsizetype(1024 * 1024)
                                        << qsizetype(0);
    // Without a line handler, stderr is kept up to maxOutputBytes; the 4096 of keptErrorBytes does
    // not apply here, unlike in the streamed row below.
    QTest::newRow("errors without end") << QStringLiteral("exec yes >&2") << false << int(Outcome::OutputTooLarge)
                                        << QStringLiteral("printed more than 1 MiB") << qsizetype(0)
                                        << qsizetype(1024 * 1024);
    QTest::newRow("streamed lines without end") << QStringLiteral("exec yes") << true << int(Outcome::OutputTooLarge)
                                                << QStringLiteral("printed more than 1 MiB") << qsizetype(0)
                                                << qsizetype(0);
    // While streaming, only keptErrorBytes of stderr are kept, yet the 1 MiB cap still counts all
    // that was printed: 1 MiB passes through and 4096 bytes remain.
    QTest::newRow("streamed errors without end")
        << QStringLiteral("exec yes >&2") << true << int(Outcome::OutputTooLarge)
        << QStringLiteral("printed more than 1 MiB") << qsizetype(0) << qsizetype(4096);
    // tr turns an endless run of zero bytes into x with no newline, so the line passes 64 KiB long
    // before the output reaches 1 MiB, and the line cap is the one that ends it.
    QTest::newRow("one line without end") << QStringLiteral("exec tr '\\000' x < /dev/zero") << true
                                          << int(Outcome::LineTooLong)
                                          << QStringLiteral("printed a line longer than 64 KiB") << qsizetype(0)
                                          << qsizetype(0);
}

void ProcessRunnerTest::capsEndTheChild()
{
    QFETCH(QString, script);
    QFETCH(bool, streamed);
    QFETCH(int, outcome);
    QFETCH(QString, reason);
    QFETCH(qsizetype, keptOutput);
    QFETCH(qsizetype, keptError);
    ProcessRequest request = shellRequest(script);
    request.maxOutputBytes = 1024 * 1024;
    request.maxLineBytes = 64 * 1024;
    request.keptErrorBytes = 4096;
    StreamedLines lines;
    // Setting the handler is what switches the run to streaming; without it the output is
    // collected in the result.
    if (streamed)
        request.onOutputLine = lines.handler();
    const ProcessResult result = SystemProcessRunner::shared().run(request);
    QCOMPARE(int(result.outcome), outcome);
    QVERIFY(result.endedByRunner());
    QVERIFY2(result.errorText.contains(reason), qPrintable(result.errorText));
    QCOMPARE(result.standardOutput.size(), keptOutput);
    QCOMPARE(result.standardError.size(), keptError);
    // At 2 bytes a line, 1,048,576 bytes make 524,288 lines, so the lines before the cap must all
    // reach the handler even though the run is cut off.
    if (streamed && script == QLatin1String("exec yes")) {
        // Every line handed on, none kept: 1 MiB of "y\n".
        QCOMPARE(lines.count(), 512 * 1024);
        QCOMPARE(lines.lines.constFirst(), QByteArray("y"));
    }
}

void ProcessRunnerTest::streamsLinesAsTheyArePrinted()
{
    TempHome *home = TempHome::current();
    const QString gate = home->path(QStringLiteral("stream-gate"));
    // The child waits after its first line until the handler has seen it.
    ProcessRequest request =
        shellRequest(QStringLiteral("printf 'first\\n'; while [ ! -e '%1' ]; do sleep 0.05; done; printf 'b\\r\\n\\nlast'").arg(gate));
    StreamedLines lines;
    // Creating the gate file is what lets the child leave its loop. If lines were held back until
    // the child exits, the two would wait for each other until the timeout.
    request.onOutputLine = [&lines, gate](const QByteArray &line) {
        if (line == "first") {
            QFile open(gate);
            open.open(QIODevice::WriteOnly);
        }
        lines.handler()(line);
    };
    const ProcessResult result = SystemProcessRunner::shared().run(request);
    QVERIFY2(result.succeeded(), qPrintable(result.errorText));
    // Only the newline splits: "b\r\n" keeps its carriage return, the empty line is delivered as
    // an empty array, and "last" is delivered at the end of the output without a newline.
    QCOMPARE(lines.lines, (QList<QByteArray>{"first", "b\r", "", "last"}));
    QVERIFY(result.standardOutput.isEmpty());
}

void ProcessRunnerTest::silenceEndsTheRun()
{
    ProcessRequest request = shellRequest(QStringLiteral("echo hello; exec sleep 60"));
    // Far below both the 60 s sleep and the 60 s timeout, so silence is the limit reached first
    // once "hello" has been printed.
    request.silenceLimit = 300ms;
    QElapsedTimer timer;
    timer.start();
    const ProcessResult result = SystemProcessRunner::shared().run(request);
    QCOMPARE(result.outcome, ProcessResult::Outcome::WentSilent);
    QVERIFY(timer.elapsed() < 30000);
    QCOMPARE(result.standardOutput, QByteArray("hello\n"));
}

void ProcessRunnerTest::mergesErrorIntoOutput()
{
    ProcessRequest request = shellRequest(QStringLiteral("echo one; echo two >&2; echo three"));
    request.mergeErrorIntoOutput = true;
    const ProcessResult result = SystemProcessRunner::shared().run(request);
    QVERIFY(result.succeeded());
    // The order across both streams is kept, which two pipes read separately could not promise.
    QCOMPARE(result.standardOutput, QByteArray("one\ntwo\nthree\n"));
    QVERIFY(result.standardError.isEmpty());
}

void ProcessRunnerTest::terminateGraceLetsTheChildFinish()
{
    const QString marker = TempHome::current()->path(QStringLiteral("terminated"));
    // sh runs a trap only once its current foreground command has ended, so the loop sleeps in
    // short steps to answer TERM soon.
    ProcessRequest request =
        shellRequest(QStringLiteral("trap \"echo leaving; echo leaving >&2; touch '%1'; exit 0\" TERM; "
                                    "echo ready; while :; do sleep 0.05; done")
                         .arg(marker));
    request.terminateGrace = 20s;
    // Ended once its handler is in place; what it prints while it ends must not kill it.
    request.stop = std::make_shared<std::atomic_bool>(false);
    // The handler holds its own share of the flag, so it needs no reference to the request that
    // stores it.
    request.onOutputLine = [stop = request.stop](const QByteArray &line) {
        if (line == "ready")
            stop->store(true);
    };
    const ProcessResult result = SystemProcessRunner::shared().run(request);
    // The trap exits with 0, but the outcome tells why the run ended, not how the child left. The
    // marker shows that the trap ran before any forced kill.
    QCOMPARE(result.outcome, ProcessResult::Outcome::Stopped);
    QVERIFY(QFile::exists(marker));
}

// start() leaves the calling thread free and hands the result back on it;
// a stop request ends the child.
void ProcessRunnerTest::startRunsOffTheCallingThreadAndCanBeStopped()
{
    SystemProcessRunner runner;
    ProcessRequest request = shellRequest(QStringLiteral("echo up; exec sleep 60"));
    request.stop = std::make_shared<std::atomic_bool>(false);
    // Atomic because the handler writes it on the runner's thread while this thread polls it.
    std::atomic<QThread *> lineThread = nullptr;
    request.onOutputLine = [&lineThread](const QByteArray &) { lineThread.store(QThread::currentThread()); };
    std::optional<ProcessResult> result;
    QThread *resumedOn = nullptr;
    auto stop = request.stop;
    // The coroutine's lambda and task outlive the run: a temporary one would be gone when it resumes.
    const auto awaitRun = [&]() -> QCoro::Task<> {
        result = co_await runner.start(request);
        resumedOn = QThread::currentThread();
    };
    QCoro::Task<> running = awaitRun();
    // Waits for the first line, so the child is known to be running before the stop is asked for.
    // The polling also runs this thread's event loop.
    QTRY_VERIFY_WITH_TIMEOUT(lineThread.load() != nullptr, 20000);
    QVERIFY(lineThread.load() != QThread::currentThread());
    QVERIFY(!result);
    stop->store(true);
    // The event loop has to turn here: the coroutine resumes on this thread, and only then is
    // result set.
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 20000);
    QCOMPARE(result->outcome, ProcessResult::Outcome::Stopped);
    QCOMPARE(resumedOn, QThread::currentThread());
}

void ProcessRunnerTest::closingTheRunnerEndsItsRuns()
{
    auto runner = std::make_unique<SystemProcessRunner>();
    std::optional<ProcessResult> result;
    const auto awaitRun = [&]() -> QCoro::Task<> {
        result = co_await runner->start(shellRequest(QStringLiteral("exec sleep 60")));
    };
    QCoro::Task<> running = awaitRun();
    // Gives the child time to start, so that closing meets a run in progress.
    TestWait::run(200);
    QElapsedTimer timer;
    timer.start();
    // Destroys the runner with a run pending. The coroutine does not touch runner after it
    // resumes, so the result can still arrive afterwards, as Stopped.
    runner.reset();
    QVERIFY(timer.elapsed() < 20000);
    QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 20000);
    QCOMPARE(result->outcome, ProcessResult::Outcome::Stopped);
}

// A helper meant to outlive the app: a session of its own, nothing of the
// app's pipes, its environment as asked; reaped once it ends, a zombie never.
void ProcessRunnerTest::detachedChildRunsInASessionOfItsOwn()
{
    const QString marker = TempHome::current()->path(QStringLiteral("detached"));
    // Writes four words: the shell's pid, its session id (field 6 of /proc/pid/stat), the target
    // of its stdout and the variable. The file is written under another name and then moved, so
    // the polling test never reads half of it.
    ProcessRequest request = shellRequest(
        QStringLiteral("printf '%s %s %s %s' $$ \"$(cut -d' ' -f6 /proc/$$/stat)\" \"$(readlink /proc/$$/fd/1)\" "
                       "\"$VORLIX_X\" > '%1.part' && mv '%1.part' '%1'")
            .arg(marker));
    request.environment = {QStringLiteral("VORLIX_X=detached"), QStringLiteral("PATH=/usr/bin:/bin")};
    // An empty string means the child was started; otherwise the text says why not, as the last
    // check of this test expects.
    QCOMPARE(SystemProcessRunner::shared().startDetached(request), QString());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 20000);
    QFile file(marker);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> seen = file.readAll().split(' ');
    QCOMPARE(seen.size(), 4);
    // A session id equal to its own pid makes the child the leader of a new session.
    QCOMPARE(seen.at(1), seen.at(0));
    QCOMPARE(seen.at(2), QByteArray("/dev/null"));
    QCOMPARE(seen.at(3), QByteArray("detached"));
    // A zombie keeps its /proc entry until it is reaped, so the entry's disappearance proves the
    // reaping and not just the exit.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(QStringLiteral("/proc/") + QString::fromLatin1(seen.at(0))), 20000);

    request.program = QStringLiteral("/nonexistent/program");
    QVERIFY(!SystemProcessRunner::shared().startDetached(request).isEmpty());
}

VORLIX_TEST_MAIN_CORE(ProcessRunnerTest)
#include "ProcessRunnerTest.moc"
