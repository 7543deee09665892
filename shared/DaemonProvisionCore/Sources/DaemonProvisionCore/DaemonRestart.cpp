/*
 * Decides how a running daemon gets replaced and restarts its systemd user unit. Liveness comes
 * from two places: the lock on the pid file in the home folder, and the MainPID parsed out of
 * `show` output. A clean restart parses that same output to check the process before signalling
 * it, then stops the unit, polls until it is inactive, reloads the unit files and starts it.
 * Commands, signals and waiting go through functions passed in, so the order of steps does not
 * depend on a real systemd.
 */
#include "DaemonRestart.h"
#include "ToolText.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <limits>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace DaemonProvision {

namespace {

// Takes the first matching line, so "ActiveState=active" yields "active". The "=" in the prefix
// keeps a longer property name with the same beginning from matching, and a property with no value
// gives an empty string instead of nullopt.
std::optional<QString> property(const QString &showOutput, const QString &name)
{
    const QString prefix = name + QLatin1Char('=');
    for (const QString &raw : showOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString line = ToolText::trimBlanks(raw);
        if (line.startsWith(prefix))
            return ToolText::trimBlanks(line.mid(prefix.size()));
    }
    return std::nullopt;
}

QStringList showArguments()
{
    return {QStringLiteral("show"), serviceUnit(), QStringLiteral("--property=MainPID,ActiveState")};
}

// A unit that is running or on its way up or down counts as still loaded.
bool unitIsActive(const QString &showOutput)
{
    // Output without an ActiveState line becomes an empty string, matches no state below and so
    // reads as inactive.
    const QString state = property(showOutput, QStringLiteral("ActiveState")).value_or(QString());
    return state == QLatin1String("active") || state == QLatin1String("activating")
        || state == QLatin1String("reloading") || state == QLatin1String("deactivating");
}

} // namespace

RestartPlan restartPlan(bool daemonRunning, const std::optional<QString> &transactionScriptPath)
{
    if (!daemonRunning)
        return RestartPlan::installService();
    // A running daemon is replaced only through a script. With none, or an empty path, the plan is
    // to refuse, not to install over the live process.
    if (transactionScriptPath && !transactionScriptPath->isEmpty())
        return RestartPlan::transaction(*transactionScriptPath);
    return RestartPlan::refuse();
}

std::optional<QString> renderRestartTransaction(const QString &renderer, const QString &daemonBin,
                                                const QString &previousBin, const RunBinary &run)
{
    const ProcessRun result = run(renderer, {QStringLiteral("daemon"), QStringLiteral("restart-transaction"),
                                             QStringLiteral("--daemon-bin"), daemonBin,
                                             QStringLiteral("--previous-bin"), previousBin});
    // Exit status 0 is not enough: a program that prints other text and still exits 0 would have
    // that text taken for a restart script.
    if (result.status != 0 || result.output.isEmpty()
        || !result.output.contains(QLatin1String(restartTransactionMarker)))
        return std::nullopt;
    return result.output;
}

std::optional<int64_t> launchdPid(const QString &showOutput)
{
    const auto value = property(showOutput, QStringLiteral("MainPID"));
    if (!value || value->isEmpty())
        return std::nullopt;
    bool ok = false;
    const qlonglong pid = value->toLongLong(&ok);
    // systemd reports MainPID=0 for a unit without a main process. Negative numbers are dropped
    // too, since kill() would read them as process groups.
    if (!ok || pid <= 0)
        return std::nullopt;
    return int64_t(pid);
}

QString serviceUnit() { return DesktopIsolation::unitName(DesktopIsolation::launchLabel()); }

std::optional<int64_t> supervisedDaemonPid(const QString &vorlixHome)
{
    const QByteArray path = QFile::encodeName(vorlixHome + QStringLiteral("/daemon/daemon.pid"));
    // O_NOFOLLOW makes the open fail when daemon.pid itself is a symbolic link, which then counts
    // as no supervised daemon.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    // A shared lock is only refused while the daemon holds its exclusive one.
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
        ::flock(fd, LOCK_UN);
        ::close(fd);
        // The lock was free, so a pid file left behind by a dead daemon is ignored whatever number
        // it holds, even if another process has that pid by now.
        return std::nullopt;
    }
    char buffer[32] = {};
    // Reads at most 31 bytes from the start of the file; trimming then drops a line end, so
    // "4711\n" gives 4711.
    const ssize_t n = ::pread(fd, buffer, sizeof(buffer) - 1, 0);
    ::close(fd);
    if (n <= 0)
        return std::nullopt;
    bool ok = false;
    const qlonglong pid = QByteArray(buffer, int(n)).trimmed().toLongLong(&ok);
    if (!ok || pid <= 0)
        return std::nullopt;
    return int64_t(pid);
}

bool daemonIsRunning(const QString &vorlixHome)
{
    return daemonIsRunning(vorlixHome, [](const QStringList &arguments) {
        return DesktopIsolation::runLaunchctl(arguments, true);
    });
}

bool daemonIsRunning(const QString &vorlixHome, const RunLaunchctl &runLaunchctl)
{
    // The lock is tried first, so no command is run when the supervised daemon is found.
    if (supervisedDaemonPid(vorlixHome))
        return true;
    const DesktopIsolation::LaunchctlResult shown = runLaunchctl(showArguments());
    return shown.status == 0 && launchdPid(shown.output).has_value();
}

std::optional<QString> runningProcessPath(int64_t pid)
{
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return std::nullopt;
    // The target is empty when the process has gone or its link may not be read; both give
    // nullopt.
    const QString target = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid));
    if (target.isEmpty())
        return std::nullopt;
    QString path = target;
    // The kernel adds this suffix once the running file has been unlinked or replaced. Without
    // dropping it, a daemon whose executable was just updated would no longer match the path
    // cleanRestart expects.
    if (path.endsWith(QLatin1String(" (deleted)")))
        path.chop(int(qstrlen(" (deleted)")));
    return path;
}

CleanRestartEffects CleanRestartEffects::system()
{
    CleanRestartEffects effects;
    effects.runLaunchctl = [](const QStringList &arguments) { return DesktopIsolation::runLaunchctl(arguments, true); };
    effects.processPath = runningProcessPath;
    effects.terminate = [](int64_t pid) {
        // Checked before the narrowing cast: a larger value could turn into a different pid, and
        // zero or a negative one would signal a whole process group.
        if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
            return false;
        return ::kill(pid_t(pid), SIGTERM) == 0;
    };
    // With the 20 polls in cleanRestart this allows about two seconds for the unit to go down.
    effects.wait = [] { QThread::msleep(100); };
    return effects;
}

CleanRestartResult cleanRestart(const QString &daemonPath) { return cleanRestart(daemonPath, CleanRestartEffects::system()); }

CleanRestartResult cleanRestart(const QString &daemonPath, const CleanRestartEffects &effects)
{
    const QString unit = serviceUnit();
    const DesktopIsolation::LaunchctlResult shown = effects.runLaunchctl(showArguments());
    if (shown.status == 0) {
        if (const auto pid = launchdPid(shown.output)) {
            const auto path = effects.processPath(*pid);
            // A path that can't be read counts as a mismatch. This returns before any signal or
            // stop, so a process that isn't the expected daemon is left alone.
            if (!path || *path != daemonPath)
                return CleanRestartResult::failed(QStringLiteral("launchd reported PID %1, but it was not the expected "
                                                                 "daemon executable")
                                                      .arg(*pid));
            if (!effects.terminate(*pid))
                return CleanRestartResult::failed(
                    QStringLiteral("could not terminate the existing daemon process (PID %1)").arg(*pid));
        }
    }
    // Sent even after SIGTERM or when no pid was found, because a unit with a Restart= setting
    // could bring the process back. Its status is not used; the polls below judge the outcome.
    effects.runLaunchctl({QStringLiteral("stop"), unit});
    for (int poll = 0; poll < 20; ++poll) {
        const DesktopIsolation::LaunchctlResult state = effects.runLaunchctl(showArguments());
        if (state.status != 0 || !unitIsActive(state.output))
            break;
        effects.wait();
    }
    // Asked afresh because the loop also ends when its polls run out, and the unit may have
    // stopped during the last wait.
    const DesktopIsolation::LaunchctlResult last = effects.runLaunchctl(showArguments());
    if (last.status == 0 && unitIsActive(last.output))
        return CleanRestartResult::failed(QStringLiteral("launchd did not finish removing the old daemon job"));
    // Must come before the start, so that systemd uses the unit file as it is on disk now and not
    // the copy it loaded earlier.
    effects.runLaunchctl({QStringLiteral("daemon-reload")});
    const DesktopIsolation::LaunchctlResult started = effects.runLaunchctl({QStringLiteral("start"), unit});
    if (started.status == 0)
        return CleanRestartResult::success();
    return CleanRestartResult::failed(QStringLiteral("launchctl bootstrap failed (exit %1)").arg(started.status));
}

} // namespace DaemonProvision
