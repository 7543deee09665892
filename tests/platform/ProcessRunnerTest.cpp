#include "support/TestMain.h"

#include <Platform/ProcessRunner.h>

#include <QElapsedTimer>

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
};

void ProcessRunnerTest::runsWithArgumentsAndEnvironment()
{
    ProcessRequest request;
    request.program = QStringLiteral("/bin/sh");
    // The argument is passed as one word: no shell expansion of outside text.
    request.arguments = {QStringLiteral("-c"), QStringLiteral("printf '%s|%s' \"$1\" \"$VORLIX_X\""),
                         QStringLiteral("sh"), QStringLiteral("a b;$(id)")};
    request.environment = {QStringLiteral("VORLIX_X=value=with=equals"), QStringLiteral("PATH=/usr/bin:/bin")};
    const ProcessResult result = SystemProcessRunner::shared().run(request);
    QVERIFY(result.succeeded());
    QCOMPARE(result.standardOutput, QByteArray("a b;$(id)|value=with=equals"));
}

void ProcessRunnerTest::exitStatusAndStderr()
{
    ProcessRequest request;
    request.program = QStringLiteral("/bin/sh");
    request.arguments = {QStringLiteral("-c"), QStringLiteral("echo oops >&2; exit 3")};
    const ProcessResult result = SystemProcessRunner::shared().run(request);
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
    request.arguments = {QStringLiteral("-c"),
                         QStringLiteral("head -c 3000000 /dev/zero; head -c 2000000 /dev/zero >&2")};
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
    request.timeout = 300ms;
    QElapsedTimer timer;
    timer.start();
    const ProcessResult result = SystemProcessRunner::shared().run(request);
    QCOMPARE(result.outcome, ProcessResult::Outcome::TimedOut);
    QVERIFY(timer.elapsed() < 10000);
    QCOMPARE(result.standardOutput, QByteArray("started\n"));
    QTest::qWait(2500);
    QVERIFY(!QFile::exists(marker));
}

void ProcessRunnerTest::missingProgram()
{
    ProcessRequest request;
    request.program = QStringLiteral("/nonexistent/program");
    const ProcessResult result = SystemProcessRunner::shared().run(request);
    QCOMPARE(result.outcome, ProcessResult::Outcome::FailedToStart);
    QVERIFY(!result.errorText.isEmpty());
}

void ProcessRunnerTest::feedsStandardInput()
{
    ProcessRequest request;
    request.program = QStringLiteral("/bin/cat");
    request.standardInput = QByteArray("secret-token\n");
    const ProcessResult result = SystemProcessRunner::shared().run(request);
    QVERIFY(result.succeeded());
    QCOMPARE(result.standardOutput, QByteArray("secret-token\n"));
}

void ProcessRunnerTest::fakeRecordsRequests()
{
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

VORLIX_TEST_MAIN_CORE(ProcessRunnerTest)
#include "ProcessRunnerTest.moc"
