#pragma once

#include <limits>

// The hang watchdog's decision: given the time of the main thread's last
// answer, whether a hang episode starts (and is captured), ends, or nothing
// changes. Holds no clock; times are seconds on one monotonic scale.
struct HangDetectorCore {
    struct Event {
        enum class Kind { noChange, capture, ended };
        Kind kind = Kind::noChange;
        double seconds = 0;  // capture: silence so far; ended: episode length

        static Event none() { return {}; }
        bool operator==(const Event &) const = default;
    };

    static constexpr double threshold = 1.0;
    static constexpr double captureCooldown = 30.0;

    bool isHung = false;
    double hangStart = 0;
    double lastCapture = std::numeric_limits<double>::lowest();

    Event tick(double now, double lastPong);
};
