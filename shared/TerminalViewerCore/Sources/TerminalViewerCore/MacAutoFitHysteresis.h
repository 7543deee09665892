#pragma once

#include <optional>

// Engage-and-hold rule of a viewer's automatic pane width: engaging needs its
// conditions to have held for 1 s without a break and 5 s to have passed since
// the last engagement; an engaged fit holds while canHold does and lets go at
// once. Times are seconds on one clock.
struct MacAutoFitHysteresis {
    static constexpr double candidateSeconds = 1.0;
    static constexpr double spacingSeconds = 5.0;

    bool engaged = false;
    std::optional<double> candidateSince;
    std::optional<double> lastEngageAt;

    // One step; whether the fit is engaged after it.
    bool evaluate(bool canEngage, bool canHold, double now);

    bool operator==(const MacAutoFitHysteresis &) const = default;
};
