/*
 * Spawns a child with its stderr on a pipe and gathers that pipe's lines on a reader thread, which
 * the constructor starts only once the spawn has succeeded. readLines appends to m_lines under
 * m_lock and signals m_changed; waitForLine sleeps on that signal. stop waits for the child first
 * and only then tells the reader to finish, so output still in the pipe is collected.
 */
#include "WatchedProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Lines past this count are still read, so the child does not block on a full pipe, but they are
// dropped.
constexpr size_t kKeptLines = 200000;

bool waitExited(pid_t pid, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        // An error other than EINTR, such as ECHILD for a child already waited for, counts as
        // exited, since polling on would not change it.
        if (done == pid || (done < 0 && errno != EINTR))
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

WatchedProcess::WatchedProcess(const std::string &program, const std::vector<std::string> &arguments,
                               const Environment &environment)
{
    int pipeFds[2];
    // Close-on-exec keeps both ends out of the child; the copy that dup2 puts on its stderr does
    // not carry the flag and stays open.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return;
    // argv points into these strings, so the vector is filled before the pointers are taken:
    // growing it later could move them.
    std::vector<std::string> argStorage{program};
    argStorage.insert(argStorage.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (std::string &argument : argStorage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    // The child gets these entries alone; nothing is inherited from this process's environment.
    std::vector<std::string> envStorage;
    for (const auto &[name, value] : environment)
        envStorage.push_back(name + "=" + value);
    std::vector<char *> envp;
    for (std::string &entry : envStorage)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    m_startedAt = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    // The parent's write end is closed next, whether or not the spawn worked: while it stayed
    // open, the reader would never see the end of the pipe.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (failed != 0) {
        ::close(pipeFds[0]);
        return;
    }
    m_pid = pid;
    m_reader = std::thread([this, fd = pipeFds[0]] { readLines(fd); });
}

WatchedProcess::~WatchedProcess()
{
    stop();
}

void WatchedProcess::readLines(int fd)
{
    std::string pending;
    char buffer[65536];
    for (;;) {
        // A grandchild may keep the pipe open after the process ended: stop
        // reading once the process is gone and the pipe stays quiet.
        pollfd watch{fd, POLLIN, 0};
        const int ready = ::poll(&watch, 1, 100);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            // Looked at only after 100 ms of silence, so buffered output is drained before the
            // loop ends.
            if (m_stopReading.load())
                break;
            continue;
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // One stamp serves every line this read completes; a line split over two reads gets the
        // time of the second.
        const double at = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_startedAt).count();
        pending.append(buffer, size_t(n));
        size_t newline;
        std::lock_guard<std::mutex> lock(m_lock);
        // A read may end inside a line: "ab\ncd" yields "ab" and leaves "cd" in pending for the
        // next read.
        while ((newline = pending.find('\n')) != std::string::npos) {
            if (m_lines.size() < kKeptLines)
                m_lines.emplace_back(pending.substr(0, newline), at);
            pending.erase(0, newline + 1);
        }
        m_changed.notify_all();
    }
    ::close(fd);
    std::lock_guard<std::mutex> lock(m_lock);
    // No more lines will come, so waitForLine can give up before its timeout.
    m_ended = true;
    m_changed.notify_all();
}

std::optional<double> WatchedProcess::waitForLine(const std::vector<std::string> &markers,
                                                  std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> lock(m_lock);
    // Kept outside the predicate, so each wake-up looks only at lines added since the last;
    // m_lines only grows, so the index stays valid.
    size_t checked = 0;
    std::optional<double> found;
    m_changed.wait_for(lock, timeout, [&] {
        for (; checked < m_lines.size(); ++checked) {
            const std::string &line = m_lines[checked].first;
            if (std::any_of(markers.begin(), markers.end(),
                            [&](const std::string &marker) { return line.find(marker) != std::string::npos; })) {
                found = m_lines[checked].second;
                return true;
            }
        }
        return m_ended;
    });
    return found;
}

int WatchedProcess::countLines(const std::string &marker)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return int(std::count_if(m_lines.begin(), m_lines.end(),
                             [&](const auto &line) { return line.first.find(marker) != std::string::npos; }));
}

void WatchedProcess::stop()
{
    // Without a child m_pid is -1, and kill(-1) would signal every process it may. m_reaped makes
    // a second call, as from the destructor after an explicit stop, leave alone a pid that may
    // have been reused.
    if (m_pid > 0 && !m_reaped) {
        ::kill(m_pid, SIGTERM);
        if (!waitExited(m_pid, std::chrono::seconds(10))) {
            ::kill(m_pid, SIGKILL);
            waitExited(m_pid, std::chrono::seconds(10));
        }
        m_reaped = true;
    }
    m_stopReading.store(true);
    if (m_reader.joinable())
        m_reader.join();
}
