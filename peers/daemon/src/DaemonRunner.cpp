/*
 * Runs the daemon from start to stop: it checks the home, takes the pid lock, builds the shared
 * context, serves the control socket in the Qt event loop, then winds down in a fixed order. The
 * lock comes before the scripts, the leftover windows and the socket are touched, so a second
 * daemon of the same home disturbs none of them. The status is 2 when the lock is not obtained and
 * 1 for other failed set-up.
 */
#include "DaemonRunner.h"

#include "ControlServer.h"
#include "CrewScripts.h"
#include "DaemonContext.h"
#include "DaemonLock.h"
#include "DaemonLog.h"
#include "DaemonPaths.h"

#include <Platform/AtomicFileWriter.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThreadPool>

#include <csignal>
#include <memory>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

// Pool work (tmux calls, each with its own time limit) still running at the
// stop gets this long to end.
constexpr int kPoolDrainMs = 15000;

void onSignal(int)
{
    // A signal handler may call write but not Qt, so the quit happens in the notifier. The pipe
    // does not block: when it is full, the byte is dropped, and those waiting already cause the
    // quit.
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

} // namespace

namespace DaemonRunner {

int run()
{
    if (const QString problem = DaemonPaths::homeProblem(); !problem.isEmpty()) {
        DaemonLog::line(problem);
        return 1;
    }
    if (auto made = AtomicFileWriter::ensureFolder(DaemonPaths::daemonFolder(), 0700, true); !made) {
        DaemonLog::line(made.errorText);
        return 1;
    }
    DaemonLock lock(DaemonPaths::pidFile());
    QString error;
    if (!lock.acquire(&error)) {
        DaemonLog::line(error);
        return 2;
    }

    if (!CrewScripts::install(QCoreApplication::applicationFilePath(), &error))
        DaemonLog::line(QStringLiteral("the agent-team scripts were not installed: %1").arg(error));

    const QString tmux = TmuxClient::findTmuxBinary();
    if (tmux.isEmpty())
        DaemonLog::line(QStringLiteral("tmux was not found; pane commands will fail"));
    // Work on the thread pool reads the context: it outlives that work, and
    // is left allocated should the work not end in time.
    auto owned = std::make_unique<DaemonContext>(tmux, DaemonPaths::tmuxSocket(), DaemonPaths::tmuxSourceFile(),
                                                 DaemonPaths::windowSizeFile(), qEnvironmentVariable("CONTROL_TOKEN"));
    DaemonContext &context = *owned;
    // What a daemon that was killed left sized on the user's servers gets its option back.
    context.windowSizes().restoreLeftovers();
    // Declared after the context it uses, so it is destroyed first.
    ControlServer server(context);
    if (!server.listen(DaemonPaths::controlSocket(), &error)) {
        DaemonLog::line(error);
        return 1;
    }

    context.recorder().start();

    ::signal(SIGPIPE, SIG_IGN);
    // The pipe must exist before the handlers below are installed, since they write to it.
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        DaemonLog::line(QStringLiteral("cannot set up signal handling"));
        return 1;
    }
    QSocketNotifier notifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, qApp, []() {
        char buffer[16];
        while (::read(g_signalPipe[0], buffer, sizeof(buffer)) > 0) {
        }
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &action, nullptr);

    DaemonLog::line(QStringLiteral("listening on %1 (pid %2)").arg(DaemonPaths::controlSocket(), QString::number(::getpid())));
    const int status = QCoreApplication::exec();
    server.close();
    QThreadPool &pool = *QThreadPool::globalInstance();
    // Drops queued work that has not started; the wait below is for what is already running.
    pool.clear();
    if (!pool.waitForDone(kPoolDrainMs)) {
        DaemonLog::line(QStringLiteral("work on the pool did not end within %1 ms").arg(kPoolDrainMs));
        // Giving up ownership skips the delete, so the reference stays valid for the late work and
        // for the calls below.
        owned.release();
    }
    context.windowSizes().releaseAll();
    context.recorder().finish();
    // Comes last, so the next daemon cannot start before the windows are released and the recorder
    // has finished.
    lock.release();
    DaemonLog::line(QStringLiteral("stopped"));
    return status;
}

} // namespace DaemonRunner
