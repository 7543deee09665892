#pragma once

#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <optional>

// One GET of a relay's health endpoint, timed where its reply arrives: the
// request runs on a worker thread with a network manager of its own, so a GUI
// thread that is busy when replies come in neither stretches the time
// measured nor squeezes two relays' times together.
class RelayHealthProbe {
public:
    enum class Cache { Default, Bypass };

    struct Result {
        std::optional<int> status;  // none when no HTTP reply came
        double elapsedMs = 0;       // from sending the request to its end
    };

    // Runs on a worker thread; `timeout` bounds the transfer.
    static QCoro::Task<Result> get(QUrl url, std::chrono::milliseconds timeout, Cache cache);
    // The same on the calling thread, which it blocks until the reply ends.
    static Result getBlocking(const QUrl &url, std::chrono::milliseconds timeout, Cache cache);
};
