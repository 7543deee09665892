#pragma once

#include <QDateTime>

#include <optional>

// The Take over button's countdown at one tick: the whole seconds left of
// the displacement cooldown, rounded up (4.2 s left shows 5), and whether
// the button may be pressed.
struct TakeOverCountdown {
    int secondsLeft = 0;  // 0 once the cooldown has passed or when there is none
    bool enabled = true;

    bool operator==(const TakeOverCountdown &) const = default;

    static TakeOverCountdown at(const std::optional<QDateTime> &cooldownUntil, const QDateTime &now);
};
