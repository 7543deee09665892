/*
 * Starts, stops, installs and removes the daemon, which runs either as a systemd user unit or
 * under a fallback supervisor process. The commands find running processes through the holders of
 * two pid files, one for the daemon and one for the supervisor, and take a start as done only when
 * the daemon answers a ping. supervise() is the supervisor itself: it runs the daemon as a child
 * in a Qt event loop, starts it again when it exits and ends with it on a signal. What runs
 * outside systemd must be stopped before another supervisor starts.
 */
#include "ServiceManager.h"

#include "ControlRequest.h"
#include "DaemonLock.h"
#include "DaemonPaths.h"
#include "ServiceLabel.h"
#include "SystemdUnit.h"

#include <Platform/AtomicFileWriter.h>
#include <Platform/ProcessRunner.h>
#include <TrackedMutationCore/TrackedMutation.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kStartWaitMs = 15000;
constexpr int kStopWaitMs = 10000;

// Always speaks to the user's manager, not the system one. The caller decides whether a failure
// matters.
ProcessResult systemctl(const QStringList &args)
{
    ProcessRequest request;
    request.program = QStringLiteral("systemctl");
    request.arguments = QStringList{QStringLiteral("--user")} + args;
    request.timeout = std::chrono::seconds(20);
    return SystemProcessRunner::shared().run(request);
}

bool daemonAnswers(int waitMs)
{
    QDeadlineTimer deadline(waitMs);
    // Pings at least once, even with no time to wait. The deadline is checked only after a ping
    // and a pause, so the wait can run somewhat past waitMs.
    do {
        if (ControlRequest::send(DaemonPaths::controlSocket(), QStringLiteral("ping"), nlohmann::json::object(), 1500).ok)
            return true;
        QThread::msleep(200);
    } while (!deadline.hasExpired());
    return false;
}

bool waitUntilStopped(int waitMs)
{
    QDeadlineTimer deadline(waitMs);
    for (;;) {
        // Both must be gone: a supervisor that is still there could start the daemon again.
        if (!DaemonLock::holder(DaemonPaths::pidFile()) && !DaemonLock::holder(DaemonPaths::supervisorPidFile()))
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
}

// Stops the fallback supervisor and a daemon that runs outside any service manager.
bool stopProcesses(bool *wasRunning)
{
    // The supervisor is signalled before the daemon, so that it is told to stop before its child
    // exits and does not take that exit for a crash. wasRunning is only ever set to true here, so
    // a caller can pass in what it already found.
    if (auto supervisor = DaemonLock::holder(DaemonPaths::supervisorPidFile())) {
        ::kill(pid_t(*supervisor), SIGTERM);
        *wasRunning = true;
    }
    if (auto daemon = DaemonLock::holder(DaemonPaths::pidFile())) {
        ::kill(pid_t(*daemon), SIGTERM);
        *wasRunning = true;
    }
    return waitUntilStopped(kStopWaitMs);
}

// Stops whatever runs outside a service manager and starts the fallback
// supervisor on `binary`, detached; false with the reason when either fails.
bool startSupervisor(const QString &binary, QString *message)
{
    bool ignored = false;
    // The wait has to come first: supervise() gives up with status 2 when it cannot take the
    // supervisor's lock, which an old one would still hold.
    if (!stopProcesses(&ignored)) {
        *message = QStringLiteral("The running daemon did not stop; it was not started again.");
        return false;
    }
    QProcess supervisor;
    supervisor.setProgram(binary);
    supervisor.setArguments({QStringLiteral("daemon"), QStringLiteral("supervise")});
    supervisor.setStandardInputFile(QProcess::nullDevice());
    // The supervisor outlives this command, so its output goes to the log. It forwards its child's
    // channels, and the daemon's output therefore ends up there too.
    supervisor.setStandardOutputFile(DaemonPaths::logFile(), QIODevice::Append);
    supervisor.setStandardErrorFile(DaemonPaths::logFile(), QIODevice::Append);
    qint64 pid = 0;
    // Success means only that the process was launched; the callers then ping the daemon to learn
    // whether it came up.
    if (!supervisor.startDetached(&pid)) {
        *message = QStringLiteral("cannot start the daemon supervisor: %1").arg(supervisor.errorString());
        return false;
    }
    return true;
}

// The file of the tool's library, which the daemon needs to run at all.
QString toolLibrary()
{
    Dl_info info {};
    // Asks the dynamic loader which file holds this very function, and so the library this code
    // was linked into. The result is empty when the loader cannot tell.
    if (::dladdr(reinterpret_cast<void *>(&toolLibrary), &info) == 0 || !info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
}

// Where `systemctl --user enable` links the unit to start it at login.
QString loginLink(const QString &unitPath)
{
    // For "/c/systemd/user/x.service" this is "/c/systemd/user/default.target.wants/x.service".
    return QFileInfo(unitPath).path() + QStringLiteral("/default.target.wants/") + QFileInfo(unitPath).fileName();
}

// Writes the unit through the recorder of outside edits: the uninstall reads its record.
bool writeUnit(const QString &unitPath, const QString &text, QString *message)
{
    MutationObservation unit;
    unit.id = QStringLiteral("daemon-service-unit");
    unit.locator = QStringLiteral("$file");
    unit.kind = QStringLiteral("insert");
    unit.afterValue = MutationValue::string(text);
    unit.multiplicity = {0, 1};
    try {
        // A failed write is thrown; it is turned into a message here so that installService can
        // return 1.
        TrackedMutation::ofHome(DaemonPaths::home()).writeText(unitPath, text, {unit});
    } catch (const std::exception &e) {
        *message = QStringLiteral("cannot write %1: %2").arg(unitPath, QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

// Index 0 is the read end, watched by the event loop, and index 1 the write end, used by the
// signal handler.
int g_supervisorSignalPipe[2] = {-1, -1};

// A signal handler may call only async-signal-safe functions, and write() is one. The result can
// be ignored: if the pipe is full, bytes are already waiting to wake the loop.
void onSupervisorSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_supervisorSignalPipe[1], &byte, 1);
}

} // namespace

namespace ServiceManager {

QString daemonBinary()
{
    const QString self = QCoreApplication::applicationFilePath();
    const QString installed = DaemonPaths::installedBinary();
    const QString canonicalInstalled = QFileInfo(installed).canonicalFilePath();
    // Canonical paths are compared, so a run through a symlink still counts as the installed
    // binary, and the installed path is returned rather than the one it resolves to. The empty
    // check keeps a missing installation from matching.
    if (!canonicalInstalled.isEmpty() && canonicalInstalled == QFileInfo(self).canonicalFilePath())
        return installed;
    return self;
}

bool userSystemdAvailable()
{
    // Test hosts never reach the user's own service manager.
    if (qEnvironmentVariableIsSet("VORLIX_TEST_HOST"))
        return false;
    if (QStandardPaths::findExecutable(QStringLiteral("systemctl")).isEmpty())
        return false;
    // Having the systemctl program is not enough, as in a container or a session without a user
    // manager; this command succeeds only when the manager answers.
    return systemctl({QStringLiteral("show-environment")}).succeeded();
}

Status status()
{
    Status s;
    // Running means that a process holds the daemon's pid file. It does not say that the daemon
    // answers, which is what daemonAnswers() is for.
    s.pid = DaemonLock::holder(DaemonPaths::pidFile());
    s.running = s.pid.has_value();
    return s;
}

int stop(QString *message)
{
    bool wasRunning = false;
    if (userSystemdAvailable()) {
        const QString unit = ServiceLabel::current() + QStringLiteral(".service");
        if (QFileInfo::exists(ServiceLabel::unitPath(ServiceLabel::current()))) {
            // Read before the stop, since afterwards there is no holder left to find.
            wasRunning = status().running;
            systemctl({QStringLiteral("stop"), unit});
        }
    }
    // Needed after the unit's stop as well: it ends a daemon or supervisor outside systemd and
    // waits until both pid files are free.
    if (!stopProcesses(&wasRunning)) {
        // With no daemon left, the supervisor must be what kept the wait from ending.
        const auto pid = DaemonLock::holder(DaemonPaths::pidFile());
        *message = pid ? QStringLiteral("The daemon did not stop (pid %1).").arg(*pid)
                       : QStringLiteral("The daemon's supervisor did not stop.");
        return 1;
    }
    *message = wasRunning ? QStringLiteral("Daemon stopped.") : QStringLiteral("Daemon is not running.");
    return 0;
}

// Returns 0 with a closing message or 1 with the reason. The folder and the token file are
// prepared before anything is started, then the daemon is restarted by one of two ways, and both
// meet again at the ping.
int installService(QString *message, bool atLogin)
{
    if (const QString problem = DaemonPaths::homeProblem(); !problem.isEmpty()) {
        *message = problem;
        return 1;
    }
    const QString home = DaemonPaths::home();
    const QString binary = daemonBinary();
    const QString label = ServiceLabel::current();
    if (auto made = AtomicFileWriter::ensureFolder(DaemonPaths::daemonFolder(), 0700, true); !made) {
        *message = made.errorText;
        return 1;
    }
    // The token reaches the service through a private file, never the unit itself.
    const QString token = qEnvironmentVariable("CONTROL_TOKEN");
    if (!token.isEmpty()) {
        if (auto written = AtomicFileWriter::write(DaemonPaths::controlTokenFile(),
                                                   "CONTROL_TOKEN=" + token.toUtf8() + '\n', 0600, 0700);
            !written) {
            *message = written.errorText;
            return 1;
        }
    } else {
        // With no token in the environment, one left by an earlier install must not linger.
        QFile::remove(DaemonPaths::controlTokenFile());
    }
    const QString unitPath = ServiceLabel::unitPath(label);
    // A unit only once the user has said yes to starting at login, and only
    // where a user systemd runs it: else the supervisor, nothing at login.
    const bool asUnit = (atLogin || QFileInfo::exists(unitPath)) && userSystemdAvailable();
    // A running daemon is left untouched here. If none runs, the code goes on and starts the
    // supervisor.
    if (atLogin && !asUnit && status().running) {
        // No user manager to start it at login: the app's login item starts
        // the app, and the app the daemon.
        *message = QStringLiteral("No user systemd here: the daemon runs under its supervisor and starts with the app.");
        return 0;
    }
    if (asUnit) {
        const QString text = SystemdUnit::text(binary, home, DaemonPaths::controlTokenFile(),
                                               qEnvironmentVariable("TMUX_TMPDIR"), toolLibrary());
        if (!writeUnit(unitPath, text, message))
            return 1;
        bool ignored = false;
        // A supervisor would keep its own daemon alive beside the unit's, so both are stopped
        // before systemd starts one.
        if (DaemonLock::holder(DaemonPaths::supervisorPidFile()))
            stopProcesses(&ignored);
        const QString unit = label + QStringLiteral(".service");
        // systemd keeps the old unit in memory until it is told to reload, so this comes before
        // enable and restart.
        systemctl({QStringLiteral("daemon-reload")});
        if (atLogin)
            systemctl({QStringLiteral("enable"), unit});
        // restart also starts a unit that is not running, so a first install and an update take
        // the same path.
        const ProcessResult restarted = systemctl({QStringLiteral("restart"), unit});
        if (!restarted.succeeded()) {
            *message = QStringLiteral("systemctl --user restart %1 failed: %2")
                           .arg(unit, QString::fromUtf8(restarted.standardError).trimmed());
            return 1;
        }
    } else if (!startSupervisor(binary, message)) {
        return 1;
    }
    // systemd or the launch may report success while the daemon fails soon after, so only an
    // answer counts.
    if (!daemonAnswers(kStartWaitMs)) {
        *message = QStringLiteral("The daemon's service started (%1), but the daemon did not answer within %2 s.")
                       .arg(asUnit ? label : QStringLiteral("supervisor"), QString::number(kStartWaitMs / 1000));
        return 1;
    }
    const auto pid = status().pid;
    const QString pidText = pid ? QString::number(*pid) : QStringLiteral("unknown");
    *message = asUnit ? QStringLiteral("Service installed (%1); the daemon is running (pid %2).").arg(label, pidText)
                      : QStringLiteral("The daemon is running under its supervisor (pid %1); nothing starts it at login.").arg(pidText);
    return 0;
}

int removeService(QString *message)
{
    if (const QString problem = DaemonPaths::homeProblem(); !problem.isEmpty()) {
        *message = problem;
        return 1;
    }
    const QString label = ServiceLabel::current();
    const QString unitPath = ServiceLabel::unitPath(label);
    const QString unit = label + QStringLiteral(".service");
    const QString link = loginLink(unitPath);
    // Either one is enough to go on. A link whose unit file is gone fails exists(), so it is
    // tested as a link.
    if (!QFileInfo::exists(unitPath) && !QFileInfo(link).isSymLink()) {
        *message = QStringLiteral("No service of the daemon to remove.");
        return 0;
    }
    // Must be read before the unit is disabled, because --now also stops the daemon.
    const bool wasRunning = status().running;
    const bool systemd = userSystemdAvailable();
    if (systemd)
        systemctl({QStringLiteral("disable"), QStringLiteral("--now"), unit});
    // Without a user manager to ask, the link that starts it at login goes by hand.
    if (QFileInfo(link).isSymLink() && !QFile::remove(link)) {
        *message = QStringLiteral("cannot remove %1: run \"systemctl --user disable --now %2\"").arg(link, unit);
        return 1;
    }
    if (QFileInfo::exists(unitPath) && !QFile::remove(unitPath)) {
        *message = QStringLiteral("cannot remove %1: run \"systemctl --user disable --now %2\", then delete the file")
                       .arg(unitPath, unit);
        return 1;
    }
    try {
        // The record goes with the unit, and the folders made for it once empty.
        TrackedMutation::ofHome(DaemonPaths::home()).putBack(unitPath);
    } catch (const std::exception &e) {
        *message = QStringLiteral("The install manifest could not be updated: %1").arg(QString::fromUtf8(e.what()));
        return 1;
    }
    // Makes systemd forget the unit whose file has just been deleted.
    if (systemd)
        systemctl({QStringLiteral("daemon-reload")});
    // Removing the service should end only the start at login, so a daemon that was stopped along
    // with its unit comes back under the supervisor. One that still runs is left alone.
    if (wasRunning && !status().running) {
        if (!startSupervisor(daemonBinary(), message) || !daemonAnswers(kStartWaitMs)) {
            *message = QStringLiteral("The service was removed, but the daemon did not start again under its supervisor.");
            return 1;
        }
    }
    *message = QStringLiteral("Service removed (%1); nothing starts the daemon at login.").arg(unit);
    return 0;
}

// Puts the daemon under the supervisor for now. Unlike removeService(), it only stops an existing
// unit and leaves its file and login link in place.
int superviseInBackground(QString *message)
{
    if (const QString problem = DaemonPaths::homeProblem(); !problem.isEmpty()) {
        *message = problem;
        return 1;
    }
    if (auto made = AtomicFileWriter::ensureFolder(DaemonPaths::daemonFolder(), 0700, true); !made) {
        *message = made.errorText;
        return 1;
    }
    // A user service of this home would start the daemon again behind our back.
    if (userSystemdAvailable() && QFileInfo::exists(ServiceLabel::unitPath(ServiceLabel::current())))
        systemctl({QStringLiteral("stop"), ServiceLabel::current() + QStringLiteral(".service")});
    if (!startSupervisor(daemonBinary(), message))
        return 1;
    if (!daemonAnswers(kStartWaitMs)) {
        *message = QStringLiteral("The daemon's supervisor started, but the daemon did not answer within %1 s.")
                       .arg(kStartWaitMs / 1000);
        return 1;
    }
    const auto pid = status().pid;
    *message = QStringLiteral("The daemon is running under its supervisor (pid %1).")
                   .arg(pid ? QString::number(*pid) : QStringLiteral("unknown"));
    return 0;
}

// Blocks until the supervisor is told to stop. Returns 1 when the setup fails, 2 when the
// supervisor's lock cannot be taken, and otherwise the exit status of the event loop.
int supervise()
{
    ::setsid();
    if (const QString problem = DaemonPaths::homeProblem(); !problem.isEmpty())
        return 1;
    if (!AtomicFileWriter::ensureFolder(DaemonPaths::daemonFolder(), 0700, true))
        return 1;
    // Lives until this function returns; its pid file is how stopProcesses() finds the supervisor.
    DaemonLock lock(DaemonPaths::supervisorPidFile());
    QString error;
    if (!lock.acquire(&error)) {
        qWarning("vorlix supervisor: %s", qPrintable(error));
        return 2;
    }
    // The pipe must exist before the handlers are set, as they write to it. Non-blocking ends keep
    // the handler from hanging and let the read loop below stop on an empty pipe; close-on-exec
    // keeps the pipe out of the daemon.
    if (::pipe2(g_supervisorSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return 1;
    ::signal(SIGPIPE, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = onSupervisorSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);

    // The lambdas below hold these locals by reference, which works because the event loop runs
    // inside this function.
    bool stopping = false;
    int backoffMs = 1000;
    QElapsedTimer runTime;
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("daemon"), QStringLiteral("start")});
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.setStandardInputFile(QProcess::nullDevice());
    auto startChild = [&]() {
        // A restart may already be scheduled when the stop arrives; this check keeps it from
        // starting a new child.
        if (stopping)
            return;
        runTime.start();
        child.start();
    };
    QObject::connect(&child, &QProcess::finished, qApp, [&]() {
        if (stopping) {
            QCoreApplication::quit();
            return;
        }
        // The first quick exit waits 2 s, the next ones 4, 8 and 16 s, then 30 s each time. A
        // child that ran for more than a minute brings the wait back to 1 s.
        backoffMs = runTime.elapsed() > 60000 ? 1000 : std::min(backoffMs * 2, 30000);
        QTimer::singleShot(backoffMs, qApp, startChild);
    });
    QObject::connect(&child, &QProcess::errorOccurred, qApp, [&](QProcess::ProcessError e) {
        // QProcess does not emit finished() when a program fails to start, so that case is
        // scheduled here. A crash emits both signals and is left to the handler above, or the
        // child would be started twice.
        if (e == QProcess::FailedToStart && !stopping)
            QTimer::singleShot(backoffMs = std::min(backoffMs * 2, 30000), qApp, startChild);
    });
    // Carries the signal into the event loop, where QProcess and timers may be used.
    QSocketNotifier notifier(g_supervisorSignalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, qApp, [&]() {
        char buffer[16];
        // Empties the pipe, or the notifier would fire again at once.
        while (::read(g_supervisorSignalPipe[0], buffer, sizeof(buffer)) > 0) {
        }
        stopping = true;
        // Between two runs there is no child whose exit could end the loop, so it is ended here.
        // Otherwise the finished handler does it once the child is gone.
        if (child.state() == QProcess::NotRunning) {
            QCoreApplication::quit();
            return;
        }
        child.terminate();
        // A child that ignores the terminate request is killed after this time.
        QTimer::singleShot(kStopWaitMs, qApp, [&]() { child.kill(); });
    });
    // A supervisor whose home folder went away has nothing left to serve.
    QTimer homeCheck;
    QObject::connect(&homeCheck, &QTimer::timeout, qApp, [&]() {
        if (QFileInfo::exists(DaemonPaths::daemonFolder()))
            return;
        // Called as a plain function, so that this case takes the same way out as a real signal.
        onSupervisorSignal(SIGTERM);
    });
    homeCheck.start(5000);
    startChild();
    const int status = QCoreApplication::exec();
    // If the loop ended with the child still up, the child must not outlive its supervisor.
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished(2000);
    }
    return status;
}

} // namespace ServiceManager
