#pragma once

#include <optional>

// How long to keep trying the control socket of a daemon that was just
// started: a young daemon gets up to 30 s, an older one the base allowance.
struct SocketReadinessWait {
    enum class Action { stop, retry };

    static constexpr int defaultMaxAttempts = 10;
    static constexpr double intervalSeconds = 0.3;
    static constexpr double freshStartCeilingSeconds = 30.0;

    static Action decide(bool socketReady, int attemptsUsed, int maxAttempts = defaultMaxAttempts);
    static int maxAttempts(std::optional<double> pidAgeSeconds);
};
