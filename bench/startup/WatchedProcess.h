#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

// A child process whose standard error is read line by line as it comes, each
// line stamped with the time since the process was started. Standard output
// goes to the null device. Ended (SIGTERM, then SIGKILL) when this goes.
class WatchedProcess {
public:
    using Environment = std::map<std::string, std::string>;

    WatchedProcess(const std::string &program, const std::vector<std::string> &arguments, const Environment &environment);
    ~WatchedProcess();
    WatchedProcess(const WatchedProcess &) = delete;
    WatchedProcess &operator=(const WatchedProcess &) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }

    // Seconds from the start to the first line containing one of the markers;
    // none when the process ended or the time ran out first.
    std::optional<double> waitForLine(const std::vector<std::string> &markers, std::chrono::milliseconds timeout);

    // How many lines so far contain `marker`.
    int countLines(const std::string &marker);

    // Asks the process to end, waits for it (forcing it after a while).
    void stop();

private:
    void readLines(int fd);

    pid_t m_pid = -1;
    std::chrono::steady_clock::time_point m_startedAt;
    std::thread m_reader;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::pair<std::string, double>> m_lines;  // guarded by m_lock
    bool m_ended = false;                                 // guarded by m_lock
    bool m_reaped = false;
    std::atomic<bool> m_stopReading{false};
};
