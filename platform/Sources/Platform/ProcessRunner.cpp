#include "ProcessRunner.h"

#include <QMutex>
#include <QProcess>
#include <QDeadlineTimer>
#include <QProcessEnvironment>

#include <algorithm>
#include <csignal>
#include <unistd.h>

namespace {

QProcessEnvironment environmentFrom(const QStringList &entries)
{
    QProcessEnvironment env;
    for (const QString &entry : entries) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        env.insert(entry.left(eq), entry.mid(eq + 1));
    }
    return env;
}

} // namespace

ProcessResult SystemProcessRunner::run(const ProcessRequest &request)
{
    ProcessResult result;
    QProcess process;
    process.setProgram(request.program);
    process.setArguments(request.arguments);
    if (!request.environment.isEmpty())
        process.setProcessEnvironment(environmentFrom(request.environment));
    if (!request.workingDirectory.isEmpty())
        process.setWorkingDirectory(request.workingDirectory);
    // Put the child in its own process group so a time-out can end its children too.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });

    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(5000)) {
        result.outcome = ProcessResult::Outcome::FailedToStart;
        result.errorText = process.errorString();
        return result;
    }
    if (!request.standardInput.isEmpty())
        process.write(request.standardInput);
    process.closeWriteChannel();

    // Drain both pipes while waiting, so a chatty child never blocks on a full pipe.
    QDeadlineTimer deadline(request.timeout);
    bool finished = false;
    while (!finished) {
        const qint64 left = deadline.remainingTime();
        if (left == 0)
            break;
        const int slice = left < 0 ? 100 : int(std::min<qint64>(left, 100));
        finished = process.waitForFinished(slice);
        result.standardOutput += process.readAllStandardOutput();
        result.standardError += process.readAllStandardError();
        if (!finished && process.state() == QProcess::NotRunning)
            finished = true;
    }

    if (!finished) {
        const qint64 pid = process.processId();
        if (pid > 0)
            ::kill(-pid_t(pid), SIGKILL);
        process.kill();
        process.waitForFinished(2000);
        result.standardOutput += process.readAllStandardOutput();
        result.standardError += process.readAllStandardError();
        result.outcome = ProcessResult::Outcome::TimedOut;
        result.errorText = QStringLiteral("%1 did not finish within %2 s and was stopped.")
                               .arg(request.program)
                               .arg(double(request.timeout.count()) / 1000.0);
        return result;
    }

    if (process.exitStatus() == QProcess::CrashExit) {
        result.outcome = ProcessResult::Outcome::Crashed;
        result.exitCode = process.exitCode();
        result.errorText = QStringLiteral("%1 ended abnormally.").arg(request.program);
    } else {
        result.outcome = ProcessResult::Outcome::Exited;
        result.exitCode = process.exitCode();
    }
    return result;
}

SystemProcessRunner &SystemProcessRunner::shared()
{
    static SystemProcessRunner runner;
    return runner;
}

struct FakeProcessRunner::State {
    mutable QMutex mutex;
    Handler handler;
    QList<ProcessRequest> requests;
};

FakeProcessRunner::FakeProcessRunner(Handler handler)
    : m_state(std::make_shared<State>())
{
    m_state->handler = std::move(handler);
}

ProcessResult FakeProcessRunner::run(const ProcessRequest &request)
{
    Handler handler;
    {
        QMutexLocker lock(&m_state->mutex);
        m_state->requests.append(request);
        handler = m_state->handler;
    }
    if (!handler) {
        ProcessResult result;
        result.errorText = QStringLiteral("no handler");
        return result;
    }
    return handler(request);
}

void FakeProcessRunner::setHandler(Handler handler)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->handler = std::move(handler);
}

QList<ProcessRequest> FakeProcessRunner::requests() const
{
    QMutexLocker lock(&m_state->mutex);
    return m_state->requests;
}

ProcessResult FakeProcessRunner::exited(int code, QByteArray out, QByteArray err)
{
    ProcessResult result;
    result.outcome = ProcessResult::Outcome::Exited;
    result.exitCode = code;
    result.standardOutput = std::move(out);
    result.standardError = std::move(err);
    return result;
}
