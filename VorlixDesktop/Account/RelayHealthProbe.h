#pragma once

#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <optional>

// One GET of a relay's health endpoint, timed where its reply arrives: the
// request runs on the probes' own thread with the one network manager every
// probe shares (its connections are reused from one probe to the next), so a
// GUI thread that is busy when replies come in neither stretches the time
// measured nor squeezes two relays' times together.
class RelayHealthProbe {
public:
    enum class Cache { Default, Bypass };

    struct Result {
        std::optional<int> status;  // none when no HTTP reply came
        double elapsedMs = 0;       // from sending the request to its end
    };

    // Runs on the probes' thread; `timeout` bounds the transfer.
    static QCoro::Task<Result> get(QUrl url, std::chrono::milliseconds timeout, Cache cache);
};
