#pragma once

#include "StorageToolOutput.h"

#include <QCoro/QCoroTask>

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class ProcessRunner;
class QObject;

// One run of the daemon's tool for the storage manager, through the app's
// process runner: the program started directly with its arguments (no
// shell), in the app's environment made fit for children. Its output is read
// on the runner's thread as it is printed and kept only as the manager needs
// it (StorageToolOutput); the scan's progress reaches the manager's thread as
// its latest value. The run is ended (SIGTERM, then SIGKILL after a grace)
// when it passes `total`, goes `idle` without printing anything, prints more
// than `outputCap` or a line longer than `lineCap`, or is stopped.
class StorageToolRun {
public:
    struct Limits {
        // Longest silence allowed (any output starts it anew); zero: none.
        std::chrono::milliseconds idle{0};
        // Longest run allowed, output or not.
        std::chrono::milliseconds total{std::chrono::seconds(120)};
        // The most the tool may print, both pipes together.
        qsizetype outputCap = 64 * 1024 * 1024;
        // The longest line of its standard output.
        qsizetype lineCap = 1024 * 1024;
    };
    enum class Limit { None, Idle, Total, Output, Line, Stopped };
    struct Result {
        int exitCode = -1;
        // Standard error as text (its first bytes), or "launch failed: …".
        QString standardError;
        StorageToolOutput output;
        // Which limit ended the run (None: it ended by itself, or never started).
        Limit endedBy = Limit::None;
    };
    using ProgressHandler = std::function<void(StorageToolOutput::Progress)>;

    // `onProgress` runs on `receiver`'s thread while the receiver lives.
    static QCoro::Task<Result> run(ProcessRunner &runner, QString program, QStringList arguments, Limits limits,
                                   std::shared_ptr<std::atomic_bool> stop, QObject *receiver = nullptr,
                                   ProgressHandler onProgress = {});

    // The environment of every run: this app's, sanitized for children, with
    // /usr/local/bin before its PATH, adapted to the current instance.
    static QProcessEnvironment environment();
};
