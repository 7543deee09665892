/*
 * Finds the daemon's binary, log and token, runs its tool, and answers small questions about
 * processes and files. Runs that need an answer go through SystemProcessRunner with a time limit,
 * while run() starts the tool and does not wait. Results keep "no answer" (nullopt or launchError)
 * apart from an answer that happens to be empty. The paths are worked out anew on each call, so an
 * installation that appears later is picked up without a restart.
 */
#include "StatusPoller.h"

#include "SpawnedProcess.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/TerminalEnvironment.h>
#include <DesktopIsolationCore/VorlixIdentity.h>
#include <MacReadinessCore/SafePathProbe.h>
#include <Platform/ProcessRunner.h>
#include <Platform/XdgPaths.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>

#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Every run of the daemon's tool has a bound; status answers quickly, the
// service commands wait for the daemon to come up.
constexpr auto toolTimeLimit = 60s;

// One malformed sequence discards the whole text, so callers see either a full decoding or an
// empty string, and cannot tell bad bytes from no output.
QString utf8OrEmpty(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    return decoder.hasError() ? QString() : text;
}

ProcessResult runTool(const QString &daemonBin, const QStringList &arguments, const QStringList &environment = {})
{
    ProcessRequest request;
    request.program = daemonBin;
    request.arguments = arguments;
    request.environment = environment;
    request.timeout = toolTimeLimit;
    return SystemProcessRunner::shared().run(request);
}

} // namespace

// The legacy path is chosen only when it exists and the current one does not. With neither
// installed the current path comes back, so a caller must still check that the file exists.
QString StatusPoller::daemonBin()
{
    const QString current = VorlixIdentity::resolveHome() + QStringLiteral("/bin/vorlix");
    const QString legacy = VorlixIdentity::userHome() + QStringLiteral("/.mossy-lantern/bin/mossy-lantern");
    if (!QFileInfo::exists(current) && QFileInfo::exists(legacy))
        return legacy;
    return current;
}

std::optional<QString> StatusPoller::runDaemonStatusProcess(const QString &daemonBin)
{
    return runDaemonStatusProcess(daemonBin, toolTimeLimit);
}

// Gives nullopt only when the tool did not start or ran out of time. The exit code is not looked
// at: a status run that exits with an error still returns what it printed.
std::optional<QString> StatusPoller::runDaemonStatusProcess(const QString &daemonBin,
                                                            std::chrono::milliseconds timeLimit)
{
    ProcessRequest request;
    request.program = daemonBin;
    request.arguments = {QStringLiteral("daemon"), QStringLiteral("status")};
    request.environment = TerminalEnvironment::forChildProcess();
    request.timeout = timeLimit;
    const ProcessResult result = SystemProcessRunner::shared().run(request);
    if (result.outcome == ProcessResult::Outcome::FailedToStart || result.outcome == ProcessResult::Outcome::TimedOut)
        return std::nullopt;
    return utf8OrEmpty(result.standardOutput);
}

void StatusPoller::run(const QStringList &arguments)
{
    if (!DesktopIsolation::permitsDaemonCommand(arguments))
        return;
    const QString bin = daemonBin();
    if (!QFileInfo::exists(bin))
        return;
    // Not waited for, but reaped; its output goes nowhere so it can never block.
    SpawnedProcess::start(bin, arguments);
}

void StatusPoller::schedule(double afterSeconds, std::function<void()> action)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    const int ms = int(std::max(0.0, afterSeconds) * 1000);
    QMetaObject::invokeMethod(app, [app, ms, action = std::move(action)]() {
        QTimer::singleShot(ms, app, action);
    }, Qt::QueuedConnection);
}

// Refusal, an absent binary, a failed start and a timeout all give nullopt; a run that exits gives
// a ShortRun even when its code is not 0. Use runDaemonCommandFull where the reason matters.
std::optional<StatusPoller::ShortRun> StatusPoller::runDaemonCommand(const QString &daemonBin,
                                                                     const QStringList &arguments)
{
    if (!DesktopIsolation::permitsDaemonCommand(arguments) || !QFileInfo::exists(daemonBin))
        return std::nullopt;
    const ProcessResult result = runTool(daemonBin, arguments);
    if (result.outcome != ProcessResult::Outcome::Exited)
        return std::nullopt;
    return ShortRun{int32_t(result.exitCode), utf8OrEmpty(result.standardOutput)};
}

DaemonCommandResult StatusPoller::runDaemonCommandFull(const QString &daemonBin, const QStringList &arguments)
{
    return runDaemonCommandFull(daemonBin, arguments, {}, {});
}

DaemonCommandResult StatusPoller::runDaemonCommandFull(const QString &daemonBin, const QStringList &arguments,
                                                       const QString &secretVariable, const QString &secret)
{
    DaemonCommandResult r;
    if (!DesktopIsolation::permitsDaemonCommand(arguments)) {
        r.launchError = QStringLiteral("refused: an isolated instance does not run `vorlix ")
            + arguments.join(QLatin1Char(' ')) + QLatin1Char('`');
        return r;
    }
    // Stays empty when no secret is passed; otherwise it becomes the complete environment of the
    // child, not a list of additions.
    QStringList environment;
    if (!secretVariable.isEmpty()) {
        // The secret travels in the tool's environment, never on its command line.
        const QString prefix = secretVariable + QLatin1Char('=');
        // An inherited entry of the same name is left out, so the child sees one value only. The
        // prefix includes the equals sign: for TOKEN, "TOKEN=x" is dropped but "TOKEN_FILE=y"
        // stays.
        for (const QString &entry : TerminalEnvironment::forChildProcess()) {
            if (!entry.startsWith(prefix))
                environment << entry;
        }
        environment << prefix + secret;
    }
    const ProcessResult result = runTool(daemonBin, arguments, environment);
    if (result.outcome == ProcessResult::Outcome::FailedToStart) {
        r.launchError = result.errorText.isEmpty() ? QStringLiteral("could not start ") + daemonBin : result.errorText;
        return r;
    }
    // -1 marks a run that started but did not exit by itself, such as one that timed out; its
    // captured output is still handed over.
    r.exitCode = result.outcome == ProcessResult::Outcome::Exited ? int32_t(result.exitCode) : -1;
    r.standardOutput = utf8OrEmpty(result.standardOutput);
    r.standardError = utf8OrEmpty(result.standardError);
    return r;
}

std::optional<double> StatusPoller::pidAgeSeconds(int64_t pid)
{
    // The process's start (clock ticks after boot, field 22 of /proc/<pid>/stat)
    // against the system's uptime; no child process needed.
    if (pid <= 0)
        return std::nullopt;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    // The command name may itself contain spaces and parentheses, so the split starts after the
    // last closing one; splitting the whole line would shift the field numbers.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // The +2 skips the parenthesis and the space after it. Index 0 is then field 3, so field 22
    // sits at index 22 - 3 = 19, and at least 20 fields are needed.
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // After "pid (comm)" the fields start at number 3; starttime is number 22.
    if (fields.size() < 20)
        return std::nullopt;
    bool ok = false;
    const double startTicks = fields.at(19).toDouble(&ok);
    const long ticks = ::sysconf(_SC_CLK_TCK);
    if (!ok || ticks <= 0)
        return std::nullopt;
    const double up = uptime.readAll().split(' ').value(0).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    // With an uptime of 5000 s, a start at 450000 ticks and 100 ticks per second, the age is 5000
    // - 4500 = 500 s. Rounding could put a new process slightly below zero, hence the floor.
    return std::max(0.0, up - startTicks / double(ticks));
}

void StatusPoller::stripQuarantineFile(const QString &path)
{
    // Linux marks no downloaded file as quarantined: nothing to remove.
    Q_UNUSED(path);
}

// A tmux on the PATH wins over the bundled one and is returned as the bare name, so whoever starts
// it looks it up again; the bundled one comes back as a path under resourceDir. An unset PATH is
// passed on as nullopt, distinct from an empty one.
std::optional<QString> StatusPoller::findTmuxBinary(const std::optional<QString> &resourceDir)
{
    const std::optional<QString> pathValue = qEnvironmentVariableIsSet("PATH")
        ? std::optional<QString>(qEnvironmentVariable("PATH"))
        : std::nullopt;
    if (SafePathProbe::executablePathWithoutProcess(QStringLiteral("tmux"), XdgPaths::homeDirectory(), pathValue))
        return QStringLiteral("tmux");
    if (resourceDir) {
        const QString shipped = *resourceDir + QStringLiteral("/tmux-bundled");
        // Directories can carry the execute bit too, so the file type is checked as well.
        if (SafePathProbe::isExecutable(shipped) && QFileInfo(shipped).isFile())
            return shipped;
    }
    return std::nullopt;
}

QString StatusPoller::logPath()
{
    const QString current = XdgPaths::logsFolder(QStringLiteral("vorlix")) + QStringLiteral("/daemon-stdout.log");
    const QString legacy = XdgPaths::logsFolder(QStringLiteral("mossy-lantern")) + QStringLiteral("/daemon-stdout.log");
    if (!QFileInfo::exists(current) && QFileInfo::exists(legacy))
        return legacy;
    return current;
}

std::optional<QByteArray> StatusPoller::tailLog(const QString &path, uint64_t maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    // A 1000-byte file with maxBytes 300 is read from offset 700. The cut ignores line and
    // character borders, so the first line may be partial. Comparing unsigned first means the cast
    // of maxBytes happens only when it is below the file size.
    const qint64 start = uint64_t(size) > maxBytes ? size - qint64(maxBytes) : 0;
    if (!file.seek(start))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// The first line that starts exactly with the key wins; an indented one is not matched. A key with
// nothing after it gives an empty string, while nullopt means an unreadable file, invalid UTF-8 or
// no such line.
std::optional<QString> StatusPoller::localDaemonToken()
{
    QFile file(VorlixIdentity::resolveHome() + QStringLiteral("/daemon/.env"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(file.readAll());
    if (decoder.hasError())
        return std::nullopt;
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}\\x{0085}\\v\\f]+"));
    for (const QString &line : text.split(breaks, Qt::SkipEmptyParts)) {
        if (!line.startsWith(QLatin1String("DAEMON_TOKEN=")))
            continue;
        // 13 is the length of "DAEMON_TOKEN=". Only spaces and tabs around the value are trimmed;
        // quotes would remain part of it.
        QString value = line.mid(13);
        while (!value.isEmpty() && (value.front() == QLatin1Char(' ') || value.front() == QLatin1Char('\t')))
            value.remove(0, 1);
        while (!value.isEmpty() && (value.back() == QLatin1Char(' ') || value.back() == QLatin1Char('\t')))
            value.chop(1);
        return value;
    }
    return std::nullopt;
}
