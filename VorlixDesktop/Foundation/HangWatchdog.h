#pragma once

#include "HangDetectorCore.h"

#include <QMutex>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class MainLoopAlarm;
class ProcessRunner;
class QObject;
class QSocketNotifier;
class QTimer;

// Notices when the main thread stops answering for a second or more: a
// silence of 1 s is a hang, captured at most once per 30 s (a stack sample of
// the process goes into the hang log, a "MAIN-STALL" line into the diagnostic
// log and the sample to the crash-report queue).
//
// The main thread answers each time its event loop comes back to wait for
// events: a main-loop alarm (MainLoopAlarm) wakes the watchdog's own thread
// only when the loop stayed away for 1 s, so an idle app costs nothing.
// While a hang lasts, the watchdog looks every 0.25 s for its end. Where the
// event loop has no such hook, a coarse 0.25 s timer posts pongs to the main
// thread instead.
//
// Start-up is not a hang: the app's watchdog counts a silence from the end of
// start-up at the earliest (`startupFinished()`: the main window's first
// frame, or the tray shown without a window; 30 s after start at the latest).
// Times are monotonic, so a suspend or a clock change is not a hang.
class HangWatchdog {
public:
    // What a capture does; each defaults to the app's own.
    struct Hooks {
        std::function<std::optional<QString>()> sample;                       // sampleOwnProcess()
        std::function<void(const std::optional<QString> &, qint64)> enqueue;  // CrashReportManager::enqueueHangReport
        std::function<void(const QString &)> diagnosticLog;                   // ZavDiagFile::log
        std::function<QString()> logPath;                                     // HangLog::path()
    };

    static constexpr int tickMilliseconds = 250;
    static constexpr int startupLimitSeconds = 30;

    // With `awaitStartup`, silences count only once start-up has finished.
    explicit HangWatchdog(Hooks hooks = {}, bool awaitStartup = false);
    ~HangWatchdog();
    HangWatchdog(const HangWatchdog &) = delete;
    HangWatchdog &operator=(const HangWatchdog &) = delete;

    // The app's one watchdog, never destroyed; it awaits the end of start-up.
    static HangWatchdog &shared();

    // Starts watching once (later calls do nothing). Call from the main thread.
    void start();

    // Marks the end of start-up. Any thread; later calls do nothing.
    void startupFinished();
    // The same for the app's watchdog, when there is one.
    static void appStartupFinished();

    // One stack snapshot of this process, taken with eu-stack (time-limited)
    // and shaped into call-graph text; none when it could not be taken.
    static std::optional<QString> sampleOwnProcess();
    static std::optional<QString> sampleOwnProcess(ProcessRunner &runner);

private:
    struct PongState {
        QMutex lock;
        double lastPong = 0;
    };

    void startWatching();
    void tick();
    void evaluate();
    void captureHang(qint64 unresponsiveMs);
    void stopTimer();
    static double monotonicNow();
    static void stopSharedBeforeAppExit();

    Hooks m_hooks;
    std::shared_ptr<PongState> m_pong;
    // Monotonic seconds when start-up ended; infinity until then.
    std::atomic<double> m_startupEnd;
    QMutex m_startLock;
    bool m_started = false;
    std::atomic<bool> m_watching{false};  // the queue thread takes work
    std::unique_ptr<MainLoopAlarm> m_alarm;  // none where the loop has no hook
    QThread m_queueThread;
    QThread m_captureThread;
    QObject *m_queueContext = nullptr;    // lives on m_queueThread
    QObject *m_captureContext = nullptr;  // lives on m_captureThread
    // On m_queueThread: the alarm's notifier, or the pong timer without one;
    // the look for a hang's end; the limit of start-up.
    QSocketNotifier *m_alarmNotifier = nullptr;
    QTimer *m_timer = nullptr;
    QTimer *m_recheck = nullptr;
    QTimer *m_startupLimit = nullptr;
    // Touched only on m_queueThread.
    HangDetectorCore m_detector;
    bool m_capturedEpisode = false;
};
