#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <sys/types.h>

// A child started without waiting for it: no shell, its standard streams on
// /dev/null (so nothing can block on a full pipe), and always reaped: a
// handle dropped while the child runs hands it to a reaper thread, which ends
// the child once its time limit has passed.
class SpawnedProcess {
public:
    // Starts `program`; null when it could not be started. An empty
    // environment means this process's own.
    static std::shared_ptr<SpawnedProcess> start(const QString &program, const QStringList &arguments,
                                                 const QStringList &environment = {},
                                                 std::chrono::milliseconds timeLimit = std::chrono::minutes(2));
    ~SpawnedProcess();
    SpawnedProcess(const SpawnedProcess &) = delete;
    SpawnedProcess &operator=(const SpawnedProcess &) = delete;

    pid_t pid() const { return m_pid; }
    bool isRunning();
    // Waits up to `timeoutMs` for the exit; true when it ended.
    bool waitForFinished(int timeoutMs);
    // Exit status once it ended normally; -1 otherwise.
    int exitCode() const { return m_exitCode; }

private:
    SpawnedProcess(pid_t pid, std::chrono::steady_clock::time_point deadline) : m_pid(pid), m_deadline(deadline) {}
    bool reap(bool block);

    pid_t m_pid;
    std::chrono::steady_clock::time_point m_deadline;
    bool m_finished = false;
    int m_exitCode = -1;
};
