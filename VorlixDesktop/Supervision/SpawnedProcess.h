#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <sys/types.h>

// A child started without waiting for it: no shell, its standard streams on
// /dev/null (so nothing can block on a full pipe), and always reaped: a
// handle dropped while the child runs hands it to a reaper thread.
class SpawnedProcess {
public:
    // Starts `program`; null when it could not be started. An empty
    // environment means this process's own.
    static std::shared_ptr<SpawnedProcess> start(const QString &program, const QStringList &arguments,
                                                 const QStringList &environment = {});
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
    explicit SpawnedProcess(pid_t pid) : m_pid(pid) {}
    bool reap(bool block);

    pid_t m_pid;
    bool m_finished = false;
    int m_exitCode = -1;
};
