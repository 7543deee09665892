/*
 * Turns a daemon's age into a number of connection attempts and decides after each one whether to
 * go on.
 */
#include "SocketReadinessWait.h"

#include <cmath>

SocketReadinessWait::Action SocketReadinessWait::decide(bool socketReady, int attemptsUsed, int maxAttempts)
{
    return !socketReady && attemptsUsed < maxAttempts ? Action::retry : Action::stop;
}

int SocketReadinessWait::maxAttempts(std::optional<double> pidAgeSeconds)
{
    if (!pidAgeSeconds || std::isnan(*pidAgeSeconds) || *pidAgeSeconds < 0)
        return defaultMaxAttempts;
    double remaining = freshStartCeilingSeconds - *pidAgeSeconds;
    // Age 10 leaves 20 s, so 67 attempts; from age 27 on, this floor gives 10.
    if (remaining <= 3.0)
        remaining = 3.0;
    // Rounded to micro-steps first so 30 / 0.3 is 100, not 101.
    const double steps = std::round(remaining / intervalSeconds * 1e6) / 1e6;
    return int(std::ceil(steps));
}
