#pragma once

#include <QString>

#include <optional>

// The pid file of a running daemon, held under an exclusive lock for the
// daemon's whole life: a second daemon of the same home cannot start, and the
// tool tells a live daemon from a stale file without trusting the pid alone.
class DaemonLock {
public:
    explicit DaemonLock(QString path);
    ~DaemonLock();
    DaemonLock(const DaemonLock &) = delete;
    DaemonLock &operator=(const DaemonLock &) = delete;

    // Takes the lock and writes this process's id; false when another daemon holds it.
    bool acquire(QString *error);
    void release();

    // The pid of the daemon that holds the lock at `path`, or none when no daemon does.
    static std::optional<qint64> holder(const QString &path);

private:
    QString m_path;
    int m_fd = -1;
};
