/*
 * Runs a program on a new pseudo-terminal and turns its output, input and exit into event-loop
 * work. start() forks the child and sets up the notifiers; from then on readAvailable() emits
 * output in batches, and write() queues input that flushPending() drains as the master accepts it.
 * When the pidfd reports the end, childEnded() takes another batch of output and then calls
 * reap(). Only reap() sets m_pid back to 0, so m_pid above 0 means a child not yet waited for, and
 * the signalling code relies on that.
 */
#include "ForkPtyTerminal.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kPtyReadChunk = 64 * 1024;
// Output taken per wake-up, so a flood never starves the event loop.
constexpr int kReadBudget = 1024 * 1024;
constexpr int kReapIntervalMs = 20;
constexpr int kReapAttempts = 250;  // 5 s after the hang-up, then the child is killed
// Time between the SIGHUP of terminate() and the SIGKILL for a child that has not been reaped by
// then.
constexpr int kTerminateGraceMs = 1000;

// Gives -1 both when the build knows no such system call and when the kernel refuses it; start()
// then sets up no exit notifier.
int openPidfd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid, 0));
#else
    Q_UNUSED(pid);
    return -1;
#endif
}

// NUL-terminated copies made before fork, so the child allocates nothing.
struct ArgvBlock {
    std::vector<QByteArray> storage;
    std::vector<char *> pointers;
    explicit ArgvBlock(const QStringList &items)
    {
        storage.reserve(size_t(items.size()));
        for (const QString &item : items)
            storage.push_back(item.toLocal8Bit());
        // The pointers aim into the buffers held by storage, so storage must stay unchanged until
        // execvpe has used them.
        for (QByteArray &item : storage)
            pointers.push_back(item.data());
        // execvpe finds the end of each list by this null pointer.
        pointers.push_back(nullptr);
    }
};

} // namespace

ForkPtyTerminal::ForkPtyTerminal(QObject *parent)
    : PseudoTerminal(parent)
{
}

ForkPtyTerminal::~ForkPtyTerminal()
{
    // forkpty makes the child the leader of its own session, so the negative pid names its process
    // group. The second kill reaches the child itself even if that group does not exist yet.
    if (m_pid > 0) {
        ::kill(-pid_t(m_pid), SIGKILL);
        ::kill(pid_t(m_pid), SIGKILL);
        // Waits for the killed child so that no zombie stays behind, and reports nothing because
        // this object is going away.
        reap(true, false);
    }
    closeMaster();
    if (m_pidfd >= 0)
        ::close(m_pidfd);
}

bool ForkPtyTerminal::start(const Launch &launch, QString *error)
{
    // One object runs one child: the flag stays set after the child's exit, while a failed fork
    // leaves it clear and start() may be called again.
    if (m_started) {
        if (error)
            *error = QStringLiteral("the terminal has already been started");
        return false;
    }
    QStringList argvList{launch.program};
    argvList += launch.arguments;
    ArgvBlock argv(argvList);
    ArgvBlock envp(launch.environment);
    const QByteArray program = launch.program.toLocal8Bit();

    struct winsize size {};
    size.ws_col = static_cast<unsigned short>(std::max(1, launch.columns));
    size.ws_row = static_cast<unsigned short>(std::max(1, launch.rows));

    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) {
        if (error)
            *error = QStringLiteral("forkpty: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (pid == 0) {
        // The child: default signal handling and mask, then the program.
        for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU})
            ::signal(sig, SIG_DFL);
        // Ignored signals and the blocked mask survive exec, so without both resets the program
        // could start deaf to SIGINT, for example.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execvpe(program.constData(), argv.pointers.data(), envp.pointers.data());
        ::_exit(127);
    }

    m_started = true;
    m_pid = pid;
    // The master is made non-blocking so that the read and write loops end with EAGAIN instead of
    // stalling the event loop, and close-on-exec so that programs started later do not hold it
    // open.
    m_master = master;
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);

    m_readNotifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Read);
    connect(m_readNotifier.get(), &QSocketNotifier::activated, this, [this] { readAvailable(); });
    m_writeNotifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Write);
    // A terminal can take input nearly all the time, so this notifier stays off until
    // flushPending() meets a full buffer; left on, it would wake the loop without pause.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier.get(), &QSocketNotifier::activated, this, [this] { flushPending(); });

    m_pidfd = openPidfd(pid);
    if (m_pidfd >= 0) {
        ::fcntl(m_pidfd, F_SETFD, FD_CLOEXEC);
        m_exitNotifier = std::make_unique<QSocketNotifier>(m_pidfd, QSocketNotifier::Read);
        connect(m_exitNotifier.get(), &QSocketNotifier::activated, this, [this] { childEnded(); });
    }
    return true;
}

void ForkPtyTerminal::readAvailable()
{
    if (m_master < 0)
        return;
    QByteArray batch;
    char buffer[kPtyReadChunk];
    bool hungUp = false;
    // The size is checked before each read, so a batch may pass the budget by less than one chunk.
    // Output left over wakes the notifier again.
    while (batch.size() < kReadBudget) {
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n > 0) {
            batch.append(buffer, qsizetype(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // EAGAIN: nothing more for now; 0 or EIO: every writer of the slave is gone.
        hungUp = n == 0 || errno != EAGAIN;
        break;
    }
    if (!batch.isEmpty())
        Q_EMIT received(batch);
    if (hungUp && m_readNotifier) {
        m_readNotifier->setEnabled(false);
        if (!m_exitNotifier)
            childEnded();
    }
}

void ForkPtyTerminal::write(const QByteArray &bytes)
{
    if (m_master < 0 || bytes.isEmpty())
        return;
    // New bytes join the end of the queue before anything is sent, so input still waiting from an
    // earlier call keeps its place.
    m_pending += bytes;
    flushPending();
}

void ForkPtyTerminal::flushPending()
{
    while (m_master >= 0 && !m_pending.isEmpty()) {
        const ssize_t n = ::write(m_master, m_pending.constData(), size_t(m_pending.size()));
        if (n > 0) {
            // The kernel may take only a part: of 10 bytes with n = 4, the last 6 stay for the
            // next round.
            m_pending.remove(0, qsizetype(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            m_writeNotifier->setEnabled(true);
            return;
        }
        m_pending.clear();  // the child is gone; input has nowhere to go
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
}

void ForkPtyTerminal::resize(int columns, int rows)
{
    if (m_master < 0)
        return;
    struct winsize size {};
    size.ws_col = static_cast<unsigned short>(std::max(1, columns));
    size.ws_row = static_cast<unsigned short>(std::max(1, rows));
    ::ioctl(m_master, TIOCSWINSZ, &size);
}

void ForkPtyTerminal::terminate()
{
    if (m_pid <= 0)
        return;
    ::kill(-pid_t(m_pid), SIGHUP);
    ::kill(pid_t(m_pid), SIGHUP);
    // The timer is made once and restarted by each call, so a second terminate() within the grace
    // moves the SIGKILL back to a full second from then.
    if (!m_killTimer) {
        m_killTimer = std::make_unique<QTimer>();
        m_killTimer->setSingleShot(true);
        connect(m_killTimer.get(), &QTimer::timeout, this, [this] {
            if (m_pid > 0) {
                ::kill(-pid_t(m_pid), SIGKILL);
                ::kill(pid_t(m_pid), SIGKILL);
            }
        });
    }
    m_killTimer->start(kTerminateGraceMs);
}

void ForkPtyTerminal::childEnded()
{
    // A pidfd stays readable once the process has ended, so the notifier would fire again on every
    // turn of the loop.
    if (m_exitNotifier)
        m_exitNotifier->setEnabled(false);
    // The last output comes first.
    readAvailable();
    if (reap(false, true))
        return;
    // Hung up but not yet ended: look again shortly, for a bounded time.
    if (!m_reapTimer) {
        m_reapTimer = std::make_unique<QTimer>();
        m_reapTimer->setInterval(kReapIntervalMs);
        connect(m_reapTimer.get(), &QTimer::timeout, this, [this] {
            if (reap(false, true))
                return;
            if (++m_reapAttempts >= kReapAttempts) {
                ::kill(-pid_t(m_pid), SIGKILL);
                ::kill(pid_t(m_pid), SIGKILL);
                reap(true, true);
            }
        });
    }
    m_reapTimer->start();
}

// Returns false only while the child is still running. A waitpid that fails, for instance because
// the child was collected elsewhere, counts as ended.
bool ForkPtyTerminal::reap(bool block, bool report)
{
    if (m_pid <= 0)
        return true;
    int status = 0;
    pid_t result;
    do {
        result = ::waitpid(pid_t(m_pid), &status, block ? 0 : WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result == 0)
        return false;
    // Cleared as soon as the child is collected: the kernel may give the number to another
    // process, which a later kill would then hit.
    m_pid = 0;
    if (m_reapTimer)
        m_reapTimer->stop();
    if (m_killTimer)
        m_killTimer->stop();
    if (m_readNotifier)
        m_readNotifier->setEnabled(false);
    if (m_exitNotifier)
        m_exitNotifier->setEnabled(false);
    closeMaster();
    if (!report)
        return true;
    const bool hasExitCode = result > 0 && WIFEXITED(status);
    // exit(3) gives 3 with hasExitCode true; death by SIGKILL, signal 9, gives 128 + 9 = 137 with
    // it false; a failed waitpid gives -1.
    const int code = hasExitCode ? WEXITSTATUS(status) : (result > 0 && WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1);
    // Queued, so a receiver may delete this terminal.
    QMetaObject::invokeMethod(this, [this, code, hasExitCode] { Q_EMIT exited(code, hasExitCode); }, Qt::QueuedConnection);
    return true;
}

void ForkPtyTerminal::closeMaster()
{
    // The notifiers go before the descriptor they watch is closed, as its number may soon belong
    // to another file.
    m_readNotifier.reset();
    m_writeNotifier.reset();
    if (m_master >= 0) {
        ::close(m_master);
        m_master = -1;
    }
}
