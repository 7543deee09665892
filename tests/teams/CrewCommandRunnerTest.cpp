// The agent-team runner with real children: a script gets exactly its
// arguments, both pipes are drained however much they carry, a child that
// hangs is stopped at the time limit, a child still running when the app
// closes is stopped with it, and a child that cannot start says so.
#include "support/AsyncWait.h"
#include "support/TempHome.h"
#include "support/TestMain.h"

#include <Platform/ProcessRunner.h>
#include <Teams/CrewCommandRunner.h>

#include <QCoroTask>
#include <QFile>

#include <csignal>

namespace {

QString writeScript(const QString &path, const QByteArray &body)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write("#!/bin/bash\n" + body);
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

CrewRunResult runNow(const CrewCommandRunner &runner, std::optional<QString> bash, std::optional<QString> launch,
                     QStringList args)
{
    return AsyncWait::wait(runner.run(std::move(bash), std::move(launch), std::move(args)), std::chrono::seconds(60));
}

} // namespace

class CrewCommandRunnerTest : public QObject {
    Q_OBJECT
    QString m_folder;

private Q_SLOTS:
    void init() { m_folder = qEnvironmentVariable("VORLIX_HOME"); }

    void aScriptGetsItsArgumentsAsTheyAre()
    {
        const QString script = writeScript(m_folder + QStringLiteral("/args.sh"),
                                           "printf '%s\\n' \"$#\" \"$@\"; printf '%s' \"$VORLIX_HOME\" >&2\n");
        const CrewCommandRunner runner(SystemProcessRunner::shared());
        const CrewRunResult result =
            runNow(runner, script, std::nullopt, {QStringLiteral("route"), QStringLiteral("-x; rm -rf /"), QString()});
        QCOMPARE(result.exitCode, 0);
        QCOMPARE(result.stdoutText, QStringLiteral("3\nroute\n-x; rm -rf /\n\n"));
        QCOMPARE(result.stderrText, runner.home());
    }

    // Both pipes carry far more than a pipe holds; the run still ends.
    void bothPipesAreDrained()
    {
        const QString script = writeScript(m_folder + QStringLiteral("/loud.sh"),
                                           "head -c 3000000 /dev/zero | tr '\\0' e >&2\n"
                                           "head -c 3000000 /dev/zero | tr '\\0' o\n"
                                           "exit 3\n");
        const CrewRunResult result = runNow(CrewCommandRunner(SystemProcessRunner::shared()), script, std::nullopt, {});
        QCOMPARE(result.exitCode, 3);
        QCOMPARE(result.stdoutText.size(), 3000000);
        QCOMPARE(result.stderrText.size(), 3000000);
    }

    // A registry script that never ends does not leave the roster loading.
    void aHungChildIsStoppedAtTheTimeLimit()
    {
        const QString script = writeScript(m_folder + QStringLiteral("/hang.sh"), "echo started\nsleep 60\n");
        const CrewCommandRunner runner(SystemProcessRunner::shared(), std::chrono::milliseconds(1500));
        const CrewRunResult result = runNow(runner, script, std::nullopt, {QStringLiteral("list")});
        QCOMPARE(result.exitCode, -1);
        QVERIFY2(result.stderrText.contains(QStringLiteral("hang.sh")), qPrintable(result.stderrText));
    }

    // The app closing mid-run: the runner stops the child and waits for the run before it goes.
    void closingTheRunnerStopsARunInFlight()
    {
        const QString pidFile = m_folder + QStringLiteral("/child.pid");
        const QString script = writeScript(m_folder + QStringLiteral("/long.sh"),
                                           "echo $$ > \"$1\"\nexec sleep 60\n");
        auto processes = std::make_unique<SystemProcessRunner>();
        const CrewCommandRunner runner(*processes);
        QCoro::Task<CrewRunResult> running = runner.run(script, std::nullopt, {pidFile});
        QTRY_VERIFY_WITH_TIMEOUT(QFile(pidFile).size() > 0, 30000);
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const pid_t child = pid_t(file.readAll().trimmed().toLongLong());
        QVERIFY(child > 0);
        processes.reset();
        QVERIFY2(::kill(child, 0) != 0, "the child outlived its runner");
        const CrewRunResult result = AsyncWait::wait(std::move(running), std::chrono::seconds(30));
        QCOMPARE(result.exitCode, -1);
    }

    void aChildThatCannotStart()
    {
        const CrewRunResult result = runNow(CrewCommandRunner(SystemProcessRunner::shared()), std::nullopt,
                                            m_folder + QStringLiteral("/bin/missing"), {QStringLiteral("crew")});
        QCOMPARE(result.exitCode, -1);
        QVERIFY(result.stdoutText.isEmpty());
        QVERIFY(result.stderrText.startsWith(QStringLiteral("launch failed: ")));
    }

    void outputThatIsNotUtf8ReadsEmpty()
    {
        const QString script = writeScript(m_folder + QStringLiteral("/bytes.sh"), "printf '\\xff\\xfe'\nexit 1\n");
        const CrewRunResult result = runNow(CrewCommandRunner(SystemProcessRunner::shared()), script, std::nullopt, {});
        QCOMPARE(result.exitCode, 1);
        QVERIFY(result.stdoutText.isEmpty());
    }
};

VORLIX_TEST_MAIN_CORE(CrewCommandRunnerTest)
#include "CrewCommandRunnerTest.moc"
