#pragma once

#include <QDateTime>

#include <optional>

// Lets the terminal viewer's auto-fit width engage only after its conditions
// have held for 1 s without a break, and not within 5 s of the previous
// engagement; holding needs only `canHold`, and releasing is immediate.
struct MacAutoFitHysteresis {
    static constexpr double candidateSeconds = 1.0;
    static constexpr double spacingSeconds = 5.0;

    bool engaged = false;
    std::optional<QDateTime> candidateSince;
    std::optional<QDateTime> lastEngageAt;

    // One step; returns whether auto-fit is engaged afterwards.
    bool evaluate(bool canEngage, bool canHold, const QDateTime &now);

    bool operator==(const MacAutoFitHysteresis &) const = default;
};
