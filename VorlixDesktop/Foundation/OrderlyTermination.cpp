#include "OrderlyTermination.h"

#include "ExitReasonRecorder.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace OrderlyTermination {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

std::atomic<bool> g_armed{false};
// The signal handler writes the signal's number here; the watcher reads it.
int g_pipe[2] = {-1, -1};
// The signal that asked the app to quit (0: none).
std::atomic<int> g_requested{0};

// In the signal handler: async-signal-safe calls only.
void handOff(int signo)
{
    const unsigned char number = static_cast<unsigned char>(signo);
    ssize_t written = -1;
    do {
        written = ::write(g_pipe[1], &number, 1);
    } while (written < 0 && errno == EINTR);
    // The action was reset on entry: raised again, the signal ends the process.
    if (written != 1)
        ::raise(signo);
}

// Without the exit-reason recorder (switched off), the handlers are these.
void onSignal(int signo)
{
    const int savedErrno = errno;
    handOff(signo);
    errno = savedErrno;
}

[[noreturn]] void endBy(int signo)
{
    ::signal(signo, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signo);
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    ::kill(::getpid(), signo);
    // Delivered before kill() returns; should it be held up all the same,
    // the process ends as a shell reports a death by that signal.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ::_exit(128 + signo);
}

// On the main thread. A quit asked for before the event loop runs would be
// lost (the loop starts afresh): asked again once it runs.
void askToQuit()
{
    if (QThread::currentThread()->loopLevel() == 0) {
        QTimer::singleShot(10, QCoreApplication::instance(), &askToQuit);
        return;
    }
    QCoreApplication::quit();
}

// The watcher: a thread of its own, so that a main thread that does not
// answer still ends within the bound.
void watch()
{
    unsigned char number = 0;
    for (;;) {
        const ssize_t n = ::read(g_pipe[0], &number, 1);
        if (n == 1)
            break;
        if (n < 0 && errno == EINTR)
            continue;
        return;
    }
    const int signo = number;
    g_requested.store(signo);
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        endBy(signo);
    QMetaObject::invokeMethod(app, &askToQuit, Qt::QueuedConnection);
    std::this_thread::sleep_for(bound);
    endBy(signo);
}

} // namespace

void arm()
{
    if (g_armed.exchange(true))
        return;
    if (::pipe2(g_pipe, O_CLOEXEC) != 0)
        return;
    std::thread(&watch).detach();
    if (ExitReasonRecorder::isInstalled()) {
        ExitReasonRecorder::setSignalHandOff(&handOff);
        return;
    }
    for (int signo : kSignals) {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = &onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        ::sigaction(signo, &action, nullptr);
    }
}

int finish(int exitCode)
{
    const int signo = g_requested.load();
    if (signo == 0)
        return exitCode;
    endBy(signo);
}

} // namespace OrderlyTermination
