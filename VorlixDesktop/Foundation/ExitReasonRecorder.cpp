#include "ExitReasonRecorder.h"

#include "SignalSafeWrite.h"
#include "ZavDiagFile.h"

#include <ExitReasonCore/ExitReasonCore.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace ExitReasonRecorder {

namespace {

constexpr std::ptrdiff_t kLineCapacity = 1024;
constexpr std::ptrdiff_t kPathCapacity = 4096;

std::atomic<bool> g_installed{false};
std::atomic<bool> g_armed{false};
std::atomic<SignalHandOff> g_handOff{nullptr};
int g_logFD = -1;
// The log's path, NUL-terminated, for the handler's own open.
char *g_logPath = nullptr;
char *g_buffer = nullptr;
char *g_pathScratchA = nullptr;
char *g_pathScratchB = nullptr;
std::chrono::steady_clock::time_point g_launchedAt;

// --- signal-safe helpers: stack memory, open/read/readlink/close only ---

// "/proc/<pid>/<leaf>" into out (at least 64 bytes).
void procPath(char *out, pid_t pid, const char *leaf)
{
    static constexpr char prefix[] = "/proc/";
    std::ptrdiff_t at = 0;
    for (const char *p = prefix; *p; ++p)
        out[at++] = *p;
    char digits[20];
    int n = 0;
    unsigned long value = static_cast<unsigned long>(pid);
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0 && n < int(sizeof digits));
    while (n > 0)
        out[at++] = digits[--n];
    out[at++] = '/';
    for (const char *p = leaf; *p; ++p)
        out[at++] = *p;
    out[at] = '\0';
}

// Reads the parent's id and the short command name from /proc/<pid>/stat:
// "<pid> (<comm>) <state> <ppid> ...". The name may hold spaces and ")", so
// it ends at the last ")".
bool readStat(pid_t pid, pid_t *parent, char *comm, std::ptrdiff_t commCapacity)
{
    char path[64];
    procPath(path, pid, "stat");
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[512];
    ssize_t total = 0;
    while (total < ssize_t(sizeof text) - 1) {
        const ssize_t n = ::read(fd, text + total, sizeof text - 1 - size_t(total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        total += n;
    }
    ::close(fd);
    if (total <= 0)
        return false;
    text[total] = '\0';

    const char *open = nullptr;
    const char *close = nullptr;
    for (const char *p = text; *p; ++p) {
        if (*p == '(' && !open)
            open = p;
        if (*p == ')')
            close = p;
    }
    if (!open || !close || close < open)
        return false;
    std::ptrdiff_t length = close - open - 1;
    if (length > commCapacity - 1)
        length = commCapacity - 1;
    for (std::ptrdiff_t i = 0; i < length; ++i)
        comm[i] = open[1 + i];
    comm[length] = '\0';

    // ") S 1234 ..."
    const char *p = close + 1;
    while (*p == ' ')
        ++p;
    if (*p)
        ++p;  // state
    while (*p == ' ')
        ++p;
    long ppid = 0;
    bool any = false;
    while (*p >= '0' && *p <= '9') {
        ppid = ppid * 10 + (*p - '0');
        any = true;
        ++p;
    }
    *parent = any ? pid_t(ppid) : 0;
    return true;
}

// The process's executable path (or, when it cannot be read, its short
// command name) into `out`, NUL-terminated; returns its parent's id or 0.
pid_t describe(pid_t pid, char *out)
{
    out[0] = '\0';
    pid_t parent = 0;
    char comm[32];
    comm[0] = '\0';
    const bool haveStat = readStat(pid, &parent, comm, sizeof comm);

    char path[64];
    procPath(path, pid, "exe");
    const ssize_t n = ::readlink(path, out, size_t(kPathCapacity - 1));
    if (n > 0) {
        out[n] = '\0';
        return parent;
    }
    out[0] = '\0';
    if (!haveStat)
        return 0;
    // Short command names are at most 15 bytes.
    std::ptrdiff_t i = 0;
    for (; i < 15 && comm[i]; ++i)
        out[i] = comm[i];
    out[i] = '\0';
    return parent;
}

void onSignal(int signo, siginfo_t *info, void *)
{
    if (!g_buffer || !g_pathScratchA || !g_pathScratchB)
        return;
    const int savedErrno = errno;
    // Only signals sent by a process carry a meaningful sender id.
    pid_t sender = 0;
    if (info && (info->si_code == SI_USER || info->si_code == SI_QUEUE || info->si_code == SI_TKILL))
        sender = info->si_pid;
    g_pathScratchA[0] = '\0';
    g_pathScratchB[0] = '\0';
    pid_t parent = 0;
    if (sender >= 1) {
        parent = describe(sender, g_pathScratchA);
        if (parent >= 1)
            describe(parent, g_pathScratchB);
    }
    const std::ptrdiff_t length = ExitReasonCore::signalLine(g_buffer, kLineCapacity, signo, ::getpid(), sender,
                                                             g_pathScratchA, parent, g_pathScratchB);
    // The log may have been moved aside since the recorder was armed: append
    // to the file that carries its name now, else through the descriptor
    // opened when it was armed.
    const int fd = g_logPath ? ::open(g_logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600) : -1;
    if (fd >= 0) {
        signalSafeWriteAll(fd, g_buffer, length);
        ::close(fd);
    } else if (g_logFD >= 0) {
        signalSafeWriteAll(g_logFD, g_buffer, length);
    }
    signalSafeWriteAll(STDERR_FILENO, g_buffer, length);
    const SignalHandOff handOff = g_handOff.load();
    if (handOff && signo != SIGQUIT) {
        handOff(signo);
        errno = savedErrno;
        return;
    }
    errno = savedErrno;
    // The action was reset on entry: the default now ends the process once
    // this handler returns and the signal is unblocked.
    ::raise(signo);
}

qint64 uptimeSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - g_launchedAt).count();
}

void writeTerminationLine(const QString &kind, const QString &detail)
{
    ZavDiagFile::logNow(ExitReasonCore::terminateLine(kind, ::getpid(), uptimeSeconds(), detail));
}

void observeWillTerminate()
{
    // Runs when the application object is created (or now, when it exists).
    if (QCoreApplication *app = QCoreApplication::instance()) {
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] {
            writeTerminationLine(QStringLiteral("applicationWillTerminate"),
                                 QStringLiteral("QCoreApplication::aboutToQuit"));
        });
    }
}

void atExit()
{
    writeTerminationLine(QStringLiteral("atexit"), QStringLiteral("exit() reached"));
}

} // namespace

bool isInstalled()
{
    return g_armed.load();
}

void setSignalHandOff(SignalHandOff handOff)
{
    g_handOff.store(handOff);
}

bool isDisabledByEnv()
{
    const char *value = std::getenv("VORLIX_EXIT_REASON_RECORDER");
    return value && std::strcmp(value, "0") == 0;
}

void install()
{
    if (isDisabledByEnv() || g_installed.exchange(true))
        return;
    g_launchedAt = std::chrono::steady_clock::now();

    const QString logPath = ZavDiagFile::path();
    QDir().mkpath(QFileInfo(logPath).absolutePath());
    // An oversized log is moved aside first, so the descriptor is the current file's.
    ZavDiagFile::moveAsideIfOversizedNow();
    const QByteArray nativePath = QFile::encodeName(logPath);
    g_logPath = new char[size_t(nativePath.size()) + 1];
    std::memcpy(g_logPath, nativePath.constData(), size_t(nativePath.size()) + 1);
    g_logFD = ::open(g_logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);

    g_buffer = new char[kLineCapacity];
    g_pathScratchA = new char[kPathCapacity];
    g_pathScratchB = new char[kPathCapacity];
    g_pathScratchA[0] = '\0';
    g_pathScratchB[0] = '\0';

    for (int signo : ExitReasonCore::handledSignals) {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_sigaction = &onSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO | SA_RESETHAND;
        ::sigaction(signo, &action, nullptr);
    }
    g_armed.store(true);

    qAddPreRoutine(&observeWillTerminate);
    // Exit hooks run after the statics created later than their registration
    // are gone. Start the log's writer (with the armed line) and Qt's date
    // formatting first, so both still work when the exit line is written.
    ZavDiagFile::log(ExitReasonCore::armedLine(g_logFD));
    (void)QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    std::atexit(&atExit);
}

} // namespace ExitReasonRecorder
