#pragma once

#include <Foundation/PublishedValue.h>

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class DaemonTool;
struct DaemonStatusSnapshot;

// The poll cycle and the daemon's state as the last `daemon status` gave it.
// One status run at a time: a poll asked for while one runs waits for it, and
// its completion runs once that run is applied. Whoever coordinates the
// supervisor reacts to each reading (`statusRead`) before the completions run.
// Every published value is written only when it changes.
class DaemonStatusCycle : public QObject {
    Q_OBJECT
public:
    // A status run that takes longer is killed and counts as no answer.
    static constexpr std::chrono::milliseconds defaultStatusTimeLimit{15000};
    // How long a routine poll may reuse the last reading of a daemon that runs.
    static constexpr std::chrono::milliseconds defaultReadingReuse{60000};

    explicit DaemonStatusCycle(DaemonTool &tool, QObject *parent = nullptr);
    ~DaemonStatusCycle() override;

    // One status poll; `completion` runs once its result (or the result of the
    // poll already under way) is applied.
    void poll(std::function<void()> completion = {});
    // The poll timer's poll: while the daemon the last status run found still
    // runs (its process is watched) and that run is younger than the reuse
    // limit, its reading is applied again without running the tool; otherwise
    // a poll. A daemon that ends is seen by the next routine poll.
    void routinePoll();
    void setReadingReuse(std::chrono::milliseconds limit) { m_readingReuse = limit; }
    // Awaits one applied poll (bounded by the status time limit).
    QCoro::Task<> pollAwaiting();
    bool pollInFlight() const { return m_pollInFlight; }
    void setStatusTimeLimit(std::chrono::milliseconds limit) { m_statusTimeLimit = limit; }
    std::chrono::milliseconds statusTimeLimit() const { return m_statusTimeLimit; }

    bool isRunning() const { return m_isRunning; }
    std::optional<int64_t> pid() const { return m_pid; }
    bool daemonStatusFresh() const { return m_daemonStatusFresh; }
    bool isPaired() const { return m_isPaired; }
    QString version() const { return m_version; }
    bool isActivelyServing() const { return m_isActivelyServing; }
    std::optional<bool> daemonAutomationGranted() const { return m_daemonAutomationGranted; }
    std::optional<bool> daemonAccessibilityGranted() const { return m_daemonAccessibilityGranted; }
    std::optional<bool> daemonFullDiskAccessGranted() const { return m_daemonFullDiskAccessGranted; }
    std::optional<bool> daemonIosConnected() const { return m_daemonIosConnected; }

    // Publishes a reading; true when any published value changed.
    bool apply(const DaemonStatusSnapshot &snapshot);
    // A poll without an answer: stale, and no daemon shown as running.
    bool markUnavailable();
    // The shown status counts as stale until the next reading.
    bool markStale();
    void setActivelyServing(bool serving);

    // A requested stop: the next disappearance of the daemon is no crash.
    bool expectingStop() const { return m_expectingStop; }
    void setExpectingStop(bool expecting) { m_expectingStop = expecting; }

Q_SIGNALS:
    void isRunningChanged();
    void pidChanged();
    void daemonStatusFreshChanged();
    void isPairedChanged();
    void versionChanged();
    void isActivelyServingChanged();
    void daemonAutomationGrantedChanged();
    void daemonAccessibilityGrantedChanged();
    void daemonFullDiskAccessGrantedChanged();
    void daemonIosConnectedChanged();
    // Each poll begins with this (the coordinator reads the update markers).
    void pollStarting();
    // No tool is installed: the daemon shows as gone, the rest stays.
    void toolMissing();
    // A status run ended: its text, or none when the tool gave no answer.
    void statusRead(const std::optional<QString> &text);

private:
    // One run of `daemon status` off the GUI thread, applied when it ends.
    QCoro::Task<> readStatus();
    template <typename T>
    bool publish(T &field, const T &value, void (DaemonStatusCycle::*changed)())
    {
        return publishChanged(this, field, value, changed);
    }
    void drainCompletions();
    void remember(const std::optional<QString> &text);
    bool watchedDaemonRuns() const;

    DaemonTool &m_tool;
    bool m_isRunning = false;
    std::optional<int64_t> m_pid;
    bool m_daemonStatusFresh = false;
    bool m_isPaired = false;
    QString m_version;
    bool m_isActivelyServing = false;
    std::optional<bool> m_daemonAutomationGranted;
    std::optional<bool> m_daemonAccessibilityGranted;
    std::optional<bool> m_daemonFullDiskAccessGranted;
    std::optional<bool> m_daemonIosConnected;
    bool m_expectingStop = false;
    bool m_pollInFlight = false;
    std::vector<std::function<void()>> m_completions;
    std::chrono::milliseconds m_statusTimeLimit = defaultStatusTimeLimit;
    std::chrono::milliseconds m_readingReuse = defaultReadingReuse;
    // The last status run's reading, when it found the daemon running, and a
    // handle on the daemon's process (a pidfd: readable once it ended).
    std::optional<QString> m_reading;
    std::chrono::steady_clock::time_point m_readAt;
    int m_daemonProcess = -1;
};
