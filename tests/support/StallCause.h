#pragma once

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>
#include <thread>

// Tells a hang the app caused from one a busy machine caused. It reads,
// every few milliseconds, how long the app's main thread has waited for a
// CPU (the scheduler's run delay); a hang-log record whose silence, less that
// wait, still reaches the watchdog's second is the app's own stall. A record
// explained by the wait is a CPU the app did not get, not a fault.
class StallCause {
public:
    explicit StallCause(qint64 pid);
    ~StallCause();
    StallCause(const StallCause &) = delete;
    StallCause &operator=(const StallCause &) = delete;

    // The records in `hangLog` the app caused, each with its figures; empty
    // when none (or every one is explained by waiting for a CPU). A record
    // still open (no recovery line) counts from its detection to now.
    QString ownStalls(const QString &hangLog) const;

    static constexpr double threshold = 1.0;  // the watchdog's second

    // A launcher that starts a program ahead of the machine's other work
    // (`nice -n -10`), as a quiet core of its own would; empty where this
    // user may not raise a priority.
    static QStringList aheadOfOtherWork();

private:
    struct Sample {
        qint64 utcMs = 0;
        qint64 runDelayNs = 0;
    };
    void sampleUntilStopped(qint64 pid);
    // The most the main thread waited for a CPU in a window of `seconds`
    // ending in [endFrom, endTo] (UTC ms), the log's times being coarse;
    // none without samples around it.
    std::optional<double> mostWait(double seconds, qint64 endFrom, qint64 endTo) const;

    mutable QMutex m_lock;
    QList<Sample> m_samples;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
