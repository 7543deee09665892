#pragma once

#include <cstdint>
#include <functional>

// The relay transport's reconnect delay: `baseMs` growing by `factor` per
// attempt up to `capMs`, with equal jitter (between half the delay and the
// whole of it).
struct TerminalMirrorBackoff {
    int64_t baseMs = 500;
    int64_t capMs = 8000;
    double factor = 2.0;
    std::function<double()> jitter;  // uniform in [0, 1); the system's generator when empty

    static TerminalMirrorBackoff standard() { return {}; }
    // A jitter below 0 or not a number counts as 0, above 1 as 1.
    int64_t delayMs(int64_t attempt) const;
};
