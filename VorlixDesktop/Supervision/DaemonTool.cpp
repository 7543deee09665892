/*
 * Runs the daemon's command-line tool and reads the files and process data around it. A run takes
 * its program from bin() and a prepared environment, goes through the shared runner under a time
 * limit, and has its output decoded as strict UTF-8. These runs block their caller, which is why
 * the object carries two thread pools for them; spawn is the exception and returns without
 * waiting. Jobs on the pools may use the object until they end, so destruction waits for both
 * pools first.
 */
#include "DaemonTool.h"

#include "SpawnedProcess.h"

#include <ControlPlaneCore/ControlPlaneClient.h>
#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/TerminalEnvironment.h>
#include <DesktopIsolationCore/VorlixIdentity.h>
#include <MacReadinessCore/SafePathProbe.h>
#include <MacReadinessCore/ToolLocations.h>
#include <Platform/OutsideFileReader.h>
#include <Platform/ProcessRunner.h>
#include <Platform/XdgPaths.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// All or nothing: one invalid byte sequence empties the whole text, so callers never see
// replacement characters.
QString utf8OrEmpty(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    // The decoding happens in this conversion to QString, so hasError() has an answer only after
    // it.
    const QString text = decoder(bytes);
    return decoder.hasError() ? QString() : text;
}

} // namespace

DaemonTool::DaemonTool(ProcessRunner &runner, QString binary) : m_runner(runner), m_binary(std::move(binary))
{
    // Jobs beyond these limits queue in their own pool, so four long commands leave both status
    // threads free.
    m_statusPool.setMaxThreadCount(2);
    m_workPool.setMaxThreadCount(4);
}

QString DaemonTool::bin() const
{
    // The home folder's tool is looked up on each call, so one installed or replaced while the
    // program runs is picked up by the next run.
    return m_binary.isEmpty() ? binaryPath() : m_binary;
}

// Jobs on the pools hold a plain pointer to this object and use its runner and binary path, so
// they must end before the members go.
DaemonTool::~DaemonTool()
{
    waitForRuns();
}

void DaemonTool::waitForRuns()
{
    // Every run has a time limit: the wait is bounded.
    m_workPool.waitForDone();
    m_statusPool.waitForDone();
}

QString DaemonTool::binaryPath()
{
    const QString current = VorlixIdentity::resolveHome() + QStringLiteral("/bin/vorlix");
    const QString legacy = VorlixIdentity::userHome() + QStringLiteral("/.mossy-lantern/bin/mossy-lantern");
    // The legacy path is chosen only when it exists and the current one does not. With neither
    // installed the current path is returned, so a result does not mean that the file exists.
    if (!QFileInfo::exists(current) && QFileInfo::exists(legacy))
        return legacy;
    return current;
}

std::optional<QString> DaemonTool::status(std::chrono::milliseconds timeLimit)
{
    ProcessRequest request;
    request.program = bin();
    request.arguments = {QStringLiteral("daemon"), QStringLiteral("status")};
    request.environment = environment();
    request.timeout = timeLimit;
    const ProcessResult result = m_runner.run(request);
    // Only a run that failed to start or was ended by the runner counts as no answer. A tool that
    // exits with an error code still has its text returned, and undecodable output gives an empty
    // text, not none.
    if (result.outcome == ProcessResult::Outcome::FailedToStart || result.endedByRunner())
        return std::nullopt;
    return utf8OrEmpty(result.standardOutput);
}

std::optional<DaemonTool::ShortRun> DaemonTool::command(const QStringList &arguments)
{
    const QString program = bin();
    // The isolation rule is asked before anything runs. The caller gets the same empty result for
    // a refusal, a missing tool and a run cut short.
    if (!DesktopIsolation::permitsDaemonCommand(arguments) || !QFileInfo::exists(program))
        return std::nullopt;
    ProcessRequest request;
    request.program = program;
    request.arguments = arguments;
    request.environment = environment();
    request.timeout = defaultTimeLimit;
    const ProcessResult result = m_runner.run(request);
    // A non-zero exit code is still a completed run and is passed on in the result; being killed
    // or timing out is not.
    if (result.outcome != ProcessResult::Outcome::Exited)
        return std::nullopt;
    return ShortRun{int32_t(result.exitCode), utf8OrEmpty(result.standardOutput)};
}

DaemonCommandResult DaemonTool::commandWithSecret(const QStringList &arguments, const QString &secretVariable,
                                                  const QString &secret)
{
    DaemonCommandResult r;
    // Unlike command(), a refusal here comes back as a readable launchError, so the caller can
    // show why nothing ran.
    if (!DesktopIsolation::permitsDaemonCommand(arguments)) {
        r.launchError = QStringLiteral("refused: an isolated instance does not run `vorlix ")
            + arguments.join(QLatin1Char(' ')) + QLatin1Char('`');
        return r;
    }
    const QString program = bin();
    QStringList runEnvironment = environment();
    if (!secretVariable.isEmpty()) {
        // The secret travels in the tool's environment, never on its command line.
        const QString prefix = secretVariable + QLatin1Char('=');
        // An inherited entry of the same name is dropped first, so the variable occurs once with
        // the given value. The prefix includes the equals sign: for the name KEY it removes
        // "KEY=old" but leaves "KEY_FILE=x" alone.
        runEnvironment.removeIf([&](const QString &entry) { return entry.startsWith(prefix); });
        runEnvironment << prefix + secret;
    }
    ProcessRequest request;
    request.program = program;
    request.arguments = arguments;
    request.environment = runEnvironment;
    request.timeout = defaultTimeLimit;
    const ProcessResult result = m_runner.run(request);
    // There is no existence check before the run, so a missing tool shows up here, with the
    // runner's own message when it has one.
    if (result.outcome == ProcessResult::Outcome::FailedToStart) {
        r.launchError = result.errorText.isEmpty() ? QStringLiteral("could not start ") + program : result.errorText;
        return r;
    }
    // An exit code of -1 marks a run that started but did not exit by itself; its partial output
    // is still returned.
    r.exitCode = result.outcome == ProcessResult::Outcome::Exited ? int32_t(result.exitCode) : -1;
    r.standardOutput = utf8OrEmpty(result.standardOutput);
    r.standardError = utf8OrEmpty(result.standardError);
    return r;
}

void DaemonTool::spawn(const QStringList &arguments)
{
    // Nothing is returned, so a refused command or a missing tool ends silently, without a sign to
    // the caller.
    if (!DesktopIsolation::permitsDaemonCommand(arguments))
        return;
    const QString program = bin();
    if (!QFileInfo::exists(program))
        return;
    // Not waited for, but reaped; its output goes nowhere so it can never block.
    SpawnedProcess::start(program, arguments, environment());
}

QStringList DaemonTool::environment()
{
    return TerminalEnvironment::forChildProcess();
}

QStringList DaemonTool::plainEnvironment(const QString &home, const QString &searchPath)
{
    // Starts from an empty set rather than this process's variables, so nothing else from the
    // desktop session is passed in before the isolation step.
    QProcessEnvironment base;
    base.insert(QStringLiteral("HOME"), home);
    base.insert(QStringLiteral("PATH"), searchPath);
    // The tool talks to the daemon, which refuses requests without its token.
    if (qEnvironmentVariableIsSet("CONTROL_TOKEN"))
        base.insert(QStringLiteral("CONTROL_TOKEN"), qEnvironmentVariable("CONTROL_TOKEN"));
    return DesktopIsolation::childEnvironment(base).toStringList();
}

std::optional<DaemonTool::ShortRun> DaemonTool::autoAttach()
{
    ProcessRequest request;
    request.program = bin();
    request.arguments = {QStringLiteral("daemon"), QStringLiteral("auto-attach"), QStringLiteral("--json")};
    // The search path is limited to fixed system folders, so the result does not depend on the
    // PATH this program was started with.
    request.environment = plainEnvironment(
        QDir::homePath(), QStringLiteral("/usr/local/bin:/usr/local/sbin:/usr/bin:/bin:/usr/sbin:/sbin"));
    request.timeout = defaultTimeLimit;
    const ProcessResult result = m_runner.run(request);
    // Only a failed start gives none. Other outcomes reach the caller with the runner's exit code
    // and whatever output there is.
    if (result.outcome == ProcessResult::Outcome::FailedToStart)
        return std::nullopt;
    const QString text = utf8OrEmpty(result.standardOutput);
    std::fputs(qPrintable(QStringLiteral("[auto-attach] ") + text.trimmed() + QLatin1Char('\n')), stdout);
    // Standard output is usually buffered when it goes to a file or pipe; flushing makes the line
    // appear right away.
    std::fflush(stdout);
    return ShortRun{int32_t(result.exitCode), text};
}

QCoro::Task<bool> DaemonTool::pingControlSocket()
{
    // The token reaches the daemon through the client, never a command line.
    ControlPlaneClient client(ControlPlaneClient::kProbeRequestTimeout);
    // A failed ping arrives as an exception and becomes false here, so callers need no handling of
    // their own for std::exception types.
    try {
        auto pinging = client.ping();
        co_await std::move(pinging);
        co_return true;
    } catch (const std::exception &) {
        co_return false;
    }
}

std::optional<double> DaemonTool::processAgeSeconds(int64_t pid)
{
    return pidAgeSeconds(pid);
}

std::optional<double> DaemonTool::pidAgeSeconds(int64_t pid)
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
    // The process name in parentheses may itself contain spaces and parentheses, so the numbered
    // fields are counted from the last closing one.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    // Skips the parenthesis and the space after it, so index 0 is field 3 and index 19 is field
    // 22.
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // After "pid (comm)" the fields start at number 3; starttime is number 22.
    if (fields.size() < 20)
        return std::nullopt;
    bool ok = false;
    const double startTicks = fields.at(19).toDouble(&ok);
    const long ticks = ::sysconf(_SC_CLK_TCK);
    if (!ok || ticks <= 0)
        return std::nullopt;
    // The first number in the uptime file is seconds since boot; value(0) gives an empty array for
    // an empty file, which fails the conversion and returns none.
    const double up = uptime.readAll().split(' ').value(0).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    // With an uptime of 5000 s, a start at 120000 ticks and 100 ticks per second, the age is 5000
    // - 1200 = 3800 s. The lower bound keeps rounding between the two readings from giving a
    // negative age.
    return std::max(0.0, up - startTicks / double(ticks));
}

QString DaemonTool::logPath()
{
    const QString current = XdgPaths::logsFolder(QStringLiteral("vorlix")) + QStringLiteral("/daemon-stdout.log");
    const QString legacy = XdgPaths::logsFolder(QStringLiteral("mossy-lantern")) + QStringLiteral("/daemon-stdout.log");
    // The same rule as for the tool: the legacy log counts only when the current one is missing,
    // and the returned file may not exist.
    if (!QFileInfo::exists(current) && QFileInfo::exists(legacy))
        return legacy;
    return current;
}

// The limit is clamped before the cast because the reader takes a signed size; a larger value
// would turn negative.
std::optional<QByteArray> DaemonTool::tailLog(const QString &path, uint64_t maxBytes)
{
    // The daemon writes the log: only a regular file is read, and only its end.
    OutsideFileReader::Result read = OutsideFileReader::readTailNow(path, int64_t(std::min<uint64_t>(maxBytes, INT64_MAX)));
    return read.ok() ? std::optional<QByteArray>(std::move(read.bytes)) : std::nullopt;
}

std::optional<QString> DaemonTool::localDaemonToken()
{
    // Reads at most 64 KiB and refuses links. An unreadable file gives none, the same answer as a
    // file without the key.
    const OutsideFileReader::Result read = OutsideFileReader::readNow(
        VorlixIdentity::resolveHome() + QStringLiteral("/daemon/.env"), 64 * 1024, OutsideFileReader::Links::Refuse);
    if (!read.ok())
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(read.bytes);
    if (decoder.hasError())
        return std::nullopt;
    // A run of break characters counts as one, so Windows line endings and blank lines produce no
    // empty entries.
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}\\x{0085}\\v\\f]+"));
    for (const QString &line : text.split(breaks, Qt::SkipEmptyParts)) {
        if (!line.startsWith(QLatin1String("DAEMON_TOKEN=")))
            continue;
        // 13 is the length of "DAEMON_TOKEN=". The first matching line wins, even when nothing
        // follows the equals sign: the result is then an empty string, not none. Quotes around a
        // value are kept.
        QString value = line.mid(13);
        while (!value.isEmpty() && (value.front() == QLatin1Char(' ') || value.front() == QLatin1Char('\t')))
            value.remove(0, 1);
        while (!value.isEmpty() && (value.back() == QLatin1Char(' ') || value.back() == QLatin1Char('\t')))
            value.chop(1);
        return value;
    }
    return std::nullopt;
}

std::optional<QString> DaemonTool::findTmuxBinary(const std::optional<QString> &resourceDir)
{
    // An unset PATH is passed on as none, which keeps it apart from a PATH that is set but empty.
    const std::optional<QString> pathValue = qEnvironmentVariableIsSet("PATH")
        ? std::optional<QString>(qEnvironmentVariable("PATH"))
        : std::nullopt;
    // A tmux found here is returned by its bare name, not its folder, while the shipped copy below
    // is returned as a full path.
    if (ToolLocations::shared().find({QStringLiteral("tmux")}, ToolLocations::searchFolders(XdgPaths::homeDirectory(), pathValue)))
        return QStringLiteral("tmux");
    if (resourceDir) {
        const QString shipped = *resourceDir + QStringLiteral("/tmux-bundled");
        // Folders can carry the execute permission too, so the file check is needed as well.
        if (SafePathProbe::isExecutable(shipped) && QFileInfo(shipped).isFile())
            return shipped;
    }
    return std::nullopt;
}

void DaemonTool::stripQuarantineFile(const QString &path)
{
    Q_UNUSED(path);
}

bool DaemonTool::computeActiveServing(const QString &logPath)
{
    const auto tail = tailLog(logPath, 65536);
    if (!tail || tail->isEmpty())
        return false;
    // The tail may start inside a character: skip its continuation bytes.
    qsizetype start = 0;
    // A UTF-8 character has at most three continuation bytes, each of the form 10xxxxxx, which the
    // mask tests. If the tail begins with the second byte of a two-byte character, one byte is
    // skipped; without this the decoder would report an error and the result would be false.
    while (start < tail->size() && start < 3 && (uchar(tail->at(start)) & 0xC0) == 0x80)
        ++start;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(tail->mid(start));
    if (decoder.hasError())
        return false;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QStringList lines = text.split(QLatin1Char('\n'));
    // With 120 lines this keeps those from index 70 on; with ten, the lower bound of 0 keeps them
    // all.
    const QStringList kept = lines.mid(std::max<qsizetype>(0, lines.size() - 50));
    bool found = false;
    for (const QString &line : kept) {
        if (line.contains(QLatin1String("STORE-READ")) || line.contains(QLatin1String("focus-pane"))) {
            found = true;
            break;
        }
    }
    const QDateTime modified = QFileInfo(logPath).lastModified().toUTC();
    // A log changed 45 s ago gives 45000 and counts as recent; at 60000 it no longer does. Both
    // tests are needed: a serving line may be old in a quiet log, and a busy log may hold no
    // serving line.
    const bool recent = modified.isValid() && modified.msecsTo(now) < 60000;
    return found && recent;
}
