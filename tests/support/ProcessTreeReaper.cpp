#include "ProcessTreeReaper.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <vector>

namespace ProcessTreeReaper {

namespace {

constexpr int kPassedOn[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

volatile sig_atomic_t g_signal = 0;  // the last signal to pass on
volatile sig_atomic_t g_alarm = 0;

void onSignal(int signo)
{
    if (signo == SIGALRM)
        g_alarm = 1;
    else
        g_signal = signo;
}

void sleepMs(int ms)
{
    timespec pause{ms / 1000, long(ms % 1000) * 1000000L};
    while (::nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

// The parent of each live process, from /proc/<pid>/stat: "<pid> (<comm>)
// <state> <ppid> ..."; the name may hold ")" and spaces, so it ends at the
// last ")". Zombies are left out: they are only waiting to be reaped.
std::map<pid_t, pid_t> parents()
{
    std::map<pid_t, pid_t> result;
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return result;
    while (dirent *entry = ::readdir(proc)) {
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char text[512];
        const ssize_t n = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        if (n <= 0)
            continue;
        text[n] = '\0';
        const char *close = std::strrchr(text, ')');
        if (!close || close[1] != ' ' || close[2] == '\0' || close[2] == 'Z')
            continue;
        result[pid_t(pid)] = pid_t(std::strtol(close + 4, nullptr, 10));
    }
    ::closedir(proc);
    return result;
}

std::vector<pid_t> descendantsOf(pid_t root)
{
    const std::map<pid_t, pid_t> parentOf = parents();
    std::vector<pid_t> found{root};
    for (size_t at = 0; at < found.size(); ++at) {
        for (const auto &[pid, parent] : parentOf) {
            if (parent == found[at])
                found.push_back(pid);
        }
    }
    found.erase(found.begin());
    return found;
}

void reapWhatEnded()
{
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

// Everything still below the reaper: asked to end, then made to.
void endWhatIsLeft()
{
    constexpr int step = 20;
    for (int waited = 0;; waited += step) {
        reapWhatEnded();
        const std::vector<pid_t> left = descendantsOf(::getpid());
        if (left.empty())
            return;
        for (pid_t pid : left)
            ::kill(pid, waited < endGraceMs ? SIGTERM : SIGKILL);
        sleepMs(step);
    }
}

[[noreturn]] void endAs(int status)
{
    if (WIFEXITED(status))
        ::_exit(WEXITSTATUS(status));
    const int signo = WIFSIGNALED(status) ? WTERMSIG(status) : SIGKILL;
    // The program's own death, not a core of the reaper's.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::signal(signo, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signo);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signo);
    ::_exit(128 + signo);
}

void onChild(int) {}

// The reaper's part, for `program` it forked; `starter` is the parent the
// reaper was started by.
[[noreturn]] void reap(pid_t program, pid_t starter)
{
    // The signals are held but while the reaper sleeps, so none slips in
    // between a look at the flags and the sleep.
    sigset_t held;
    sigemptyset(&held);
    for (int signo : kPassedOn)
        sigaddset(&held, signo);
    sigaddset(&held, SIGALRM);
    sigaddset(&held, SIGCHLD);
    sigset_t open;
    ::sigprocmask(SIG_BLOCK, &held, &open);
    for (int signo : kPassedOn) {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = &onSignal;
        sigemptyset(&action.sa_mask);
        ::sigaction(signo, &action, nullptr);
    }
    struct sigaction other;
    std::memset(&other, 0, sizeof other);
    sigemptyset(&other.sa_mask);
    other.sa_handler = &onSignal;
    ::sigaction(SIGALRM, &other, nullptr);
    other.sa_handler = &onChild;
    ::sigaction(SIGCHLD, &other, nullptr);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The starter went before the line above took hold.
    if (::getppid() != starter)
        g_signal = SIGTERM;

    bool passedOn = false;
    int status = 0;
    for (;;) {
        if (g_signal != 0) {
            ::kill(program, int(g_signal));
            g_signal = 0;
            if (!passedOn)
                ::alarm((signalGraceMs + 999) / 1000);
            passedOn = true;
        }
        if (g_alarm != 0)
            ::kill(program, SIGKILL);
        // The program, or an orphan below (a tmux server's starter, say).
        pid_t ended = 0;
        int endedStatus = 0;
        bool programEnded = false;
        while ((ended = ::waitpid(-1, &endedStatus, WNOHANG)) > 0) {
            if (ended == program) {
                status = endedStatus;
                programEnded = true;
            }
        }
        if (programEnded || (ended < 0 && errno == ECHILD))
            break;
        ::sigsuspend(&open);
    }
    ::alarm(0);
    endWhatIsLeft();
    endAs(status);
}

bool g_guarded = false;

} // namespace

void guardThisProcess()
{
    if (g_guarded)
        return;
    g_guarded = true;
    std::fflush(nullptr);
    const pid_t starter = ::getppid();
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0)
        return;
    const pid_t reaper = ::getpid();
    const pid_t program = ::fork();
    if (program < 0) {
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
        return;
    }
    if (program > 0)
        reap(program, starter);
    // The program: it goes when its reaper goes.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != reaper)
        ::raise(SIGTERM);
}

void run(char **command)
{
    std::fflush(nullptr);
    const pid_t starter = ::getppid();
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    const pid_t reaper = ::getpid();
    const pid_t program = ::fork();
    if (program < 0) {
        std::perror("process-tree-reaper: fork");
        ::_exit(127);
    }
    if (program > 0)
        reap(program, starter);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != reaper)
        ::raise(SIGTERM);
    ::execvp(command[0], command);
    std::fprintf(stderr, "process-tree-reaper: cannot run %s: %s\n", command[0], std::strerror(errno));
    ::_exit(127);
}

} // namespace ProcessTreeReaper
