#pragma once

// The start-retry rule applied while waiting for a started daemon.
namespace DaemonAutostart {

struct Action {
    enum class Kind { retry, converged, giveUp };
    Kind kind = Kind::giveUp;
    bool escalate = false;
    bool operator==(const Action &o) const { return kind == o.kind && escalate == o.escalate; }
};

inline constexpr int defaultMaxAttempts = 3;
Action decide(bool isRunning, int attemptsUsed, int maxAttempts = defaultMaxAttempts);
double graceSeconds(int forAttempt);

} // namespace DaemonAutostart
