#pragma once

#include "HangDetectorCore.h"

#include <QMutex>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>

class ProcessRunner;
class QObject;
class QTimer;

// Notices when the main thread stops answering for a second or more. Every
// 0.25 s a timer on the watchdog's own thread posts a pong to the main thread
// and checks how long ago the last one ran; a silence of 1 s is a hang,
// captured at most once per 30 s: a stack sample of the process goes into the
// hang log, a "MAIN-STALL" line into the diagnostic log and the sample to the
// crash-report queue. Times are monotonic, so a suspend or a clock change is
// not a hang.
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

    explicit HangWatchdog(Hooks hooks = {});
    ~HangWatchdog();
    HangWatchdog(const HangWatchdog &) = delete;
    HangWatchdog &operator=(const HangWatchdog &) = delete;

    // The app's one watchdog, never destroyed.
    static HangWatchdog &shared();

    // Starts the timer once (later calls do nothing). Call from the main thread.
    void start();

    // One stack snapshot of this process, taken with eu-stack (time-limited)
    // and shaped into call-graph text; none when it could not be taken.
    static std::optional<QString> sampleOwnProcess();
    static std::optional<QString> sampleOwnProcess(ProcessRunner &runner);

private:
    struct PongState {
        QMutex lock;
        double lastPong = 0;
    };

    void tick();
    void captureHang(qint64 unresponsiveMs);
    void stopTimer();
    static double monotonicNow();
    static void stopSharedBeforeAppExit();

    Hooks m_hooks;
    std::shared_ptr<PongState> m_pong;
    QMutex m_startLock;
    bool m_started = false;
    QThread m_queueThread;
    QThread m_captureThread;
    QObject *m_queueContext = nullptr;    // lives on m_queueThread
    QObject *m_captureContext = nullptr;  // lives on m_captureThread
    QTimer *m_timer = nullptr;            // on m_queueThread
    // Touched only on m_queueThread.
    HangDetectorCore m_detector;
    bool m_capturedEpisode = false;
};
