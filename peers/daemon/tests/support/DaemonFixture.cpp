/*
 * Runs the daemon as a child process for a test and drives the private tmux server beside it. The
 * binary and both socket paths come from environment variables, so the static helpers work without
 * a fixture object. start() launches the process and polls the control socket until a ping is
 * answered. stop() ends the daemon alone and leaves tmux running, so the sessions outlive it; the
 * destructor then ends the tmux server too.
 */
#include "DaemonFixture.h"

#include "DaemonTestFiles.h"
#include "RawControlClient.h"
#include "TestReaper.h"
#include "support/TestTime.h"

#include <Platform/ProcessRunner.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>
#include <sys/types.h>

namespace {

// Whether the process runs (a zombie waiting for its parent has ended).
bool processRuns(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The command name stands in parentheses and may itself hold spaces or a ')', so the state
    // letter is looked for after the last one: in "812 (tmux: server) S 1" it is the "S" two
    // characters on.
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.mid(close + 2, 1) != "Z";
}

QProcessEnvironment environmentWith(const QStringList &extra)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString &entry : extra) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        // An entry needs a name before its first '=': "A=b=c" sets A to "b=c" and "A=" sets it to
        // an empty text, while "=x" or a bare "A" is dropped. An entry replaces an inherited
        // variable of the same name.
        if (eq > 0)
            env.insert(entry.left(eq), entry.mid(eq + 1));
    }
    return env;
}

} // namespace

// The helper is forked here, before a daemon runs. It is disarmed when the members are destroyed,
// which comes after the destructor's body has ended the tmux server, so the server is covered for
// the whole life of the fixture.
DaemonFixture::DaemonFixture()
    : m_reaper(std::make_unique<TestReaper>(QList<QStringList>{
          {QStandardPaths::findExecutable(QStringLiteral("tmux")), QStringLiteral("-S"), tmuxSocket(),
           QStringLiteral("kill-server")}}))
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&m_process, &QProcess::readyRead, [this]() { m_log += m_process.readAll(); });
    // The daemon ends with the test process, even when the test crashes.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

DaemonFixture::~DaemonFixture()
{
    stop();
    killTmuxServer();
}

QString DaemonFixture::binary()
{
    return qEnvironmentVariable("VORLIX_DAEMON_BIN");
}

QString DaemonFixture::socketPath()
{
    return vorlixHome() + QStringLiteral("/daemon/control.sock");
}

QString DaemonFixture::tmuxSocket()
{
    return vorlixHome() + QStringLiteral("/daemon/tmux.sock");
}

bool DaemonFixture::start(const QStringList &extraEnv)
{
    m_process.setProcessEnvironment(environmentWith(extraEnv));
    m_process.start(binary(), {QStringLiteral("daemon"), QStringLiteral("run")});
    if (!m_process.waitForStarted(TestTime::ms(5000)))
        return false;
    QDeadlineTimer deadline(TestTime::ms(10000));
    while (!deadline.hasExpired()) {
        if (m_process.state() == QProcess::NotRunning)
            return false;
        // The socket file proves little, as it can be left over from an earlier run; only an
        // answered ping counts. A failed connect or an unanswered ping leads to another try until
        // the deadline.
        if (QFileInfo::exists(socketPath())) {
            RawControlClient client;
            if (client.connect(socketPath())) {
                nlohmann::json request{{"id", "probe"}, {"zav", "ping"}, {"args", nlohmann::json::object()}};
                for (const QString &entry : extraEnv) {
                    // The 14 is the length of "CONTROL_TOKEN=", so the entry CONTROL_TOKEN=abc
                    // sends "abc" with the ping.
                    if (entry.startsWith(QLatin1String("CONTROL_TOKEN=")))
                        request["token"] = entry.mid(14).toStdString();
                }
                client.send(request);
                if (client.waitFor("probe"))
                    return true;
            }
        }
        QThread::msleep(50);
    }
    return false;
}

bool DaemonFixture::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return false;
    m_process.terminate();
    // A daemon still running ten seconds after SIGTERM is killed, and the result is then false
    // however it ends.
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(3000);
        m_log += m_process.readAll();
        return false;
    }
    m_log += m_process.readAll();
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

void DaemonFixture::killTmuxServer()
{
    if (!QFileInfo::exists(tmuxSocket()))
        return;
    // The pid has to be asked for while the server still answers. Each session prints the same
    // server pid, so the first line is enough; with no output it becomes 0 and the wait below is
    // skipped.
    const qint64 pid = tmux({QStringLiteral("list-sessions"), QStringLiteral("-F"), QStringLiteral("#{pid}")})
                           .split('\n')
                           .value(0)
                           .toLongLong();
    tmux({QStringLiteral("kill-server")});
    // The server answers before it has ended; the next test's tmux call must not reach it.
    QDeadlineTimer deadline(TestTime::ms(10000));
    while (pid > 0 && processRuns(pid) && !deadline.hasExpired())
        QThread::msleep(10);
}

QString DaemonFixture::log() const
{
    return QString::fromUtf8(m_log);
}

int DaemonFixture::runTool(const QStringList &args, QByteArray *out, QByteArray *err, const QStringList &extraEnv,
                           std::chrono::milliseconds timeout, const QString &program)
{
    ProcessRequest request;
    request.program = program.isEmpty() ? binary() : program;
    request.arguments = args;
    request.environment = environmentWith(extraEnv).toStringList();
    request.timeout = timeout;
    const ProcessResult result = SystemProcessRunner::shared().run(request);
    if (out)
        *out = result.standardOutput;
    if (err)
        *err = result.standardError;
    // -1 tells a run that did not end by exiting from one with an exit status of its own; the
    // outputs are filled in either way.
    return result.outcome == ProcessResult::Outcome::Exited ? result.exitCode : -1;
}

QByteArray DaemonFixture::tmux(const QStringList &args)
{
    return tmuxRun(args).standardOutput;
}

ProcessResult DaemonFixture::tmuxRun(const QStringList &args)
{
    ProcessRequest request;
    request.program = QStandardPaths::findExecutable(QStringLiteral("tmux"));
    // The socket option stands before the tmux command, which keeps these calls away from the
    // user's own tmux server.
    request.arguments = QStringList{QStringLiteral("-S"), tmuxSocket()} + args;
    request.timeout = std::chrono::seconds(10);
    return SystemProcessRunner::shared().run(request);
}

QString DaemonFixture::tmuxFailure(const QStringList &args, const ProcessResult &result)
{
    QString said = QString::fromUtf8(result.standardError).trimmed();
    // With status 1 and nothing printed, kill-server gives "tmux kill-server: exit status 1,
    // nothing on standard error".
    if (result.outcome != ProcessResult::Outcome::Exited)
        said = (result.errorText.isEmpty() ? QStringLiteral("did not end normally") : result.errorText)
            + (said.isEmpty() ? QString() : QStringLiteral("; ") + said);
    else if (said.isEmpty())
        said = QStringLiteral("exit status %1, nothing on standard error").arg(result.exitCode);
    return QStringLiteral("tmux %1: %2").arg(args.join(QLatin1Char(' ')), said);
}
