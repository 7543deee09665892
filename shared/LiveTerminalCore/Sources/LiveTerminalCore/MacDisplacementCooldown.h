#pragma once

#include <QDateTime>

#include <optional>

// The window after a displacement in which Take over is refused.
struct MacDisplacementCooldown {
    static constexpr int durationMs = 5000;

    std::optional<QDateTime> activeUntil;

    bool isActive(const QDateTime &now) const { return activeUntil && now < *activeUntil; }
    bool operator==(const MacDisplacementCooldown &) const = default;
};
