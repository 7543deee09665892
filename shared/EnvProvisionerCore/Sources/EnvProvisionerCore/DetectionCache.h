#pragma once

#include "DetectedComponents.h"

#include <QByteArray>
#include <QDateTime>

#include <optional>

// A detection with the moment it was taken, as the installer keeps it for a
// day: {"ts": seconds since 2001-01-01 00:00:00 UTC, "components": {...}}.
struct DetectionCache {
    static constexpr double validSeconds = 86400;

    double ts = 0;
    DetectedComponents components;

    static double secondsSinceReferenceDate(const QDateTime &moment);
    static DetectionCache taken(const QDateTime &now, const DetectedComponents &components);

    QByteArray encode() const;
    // None for bytes that do not decode as a cache entry.
    static std::optional<DetectionCache> decode(const QByteArray &data);
    // Younger than a day at `now` (an entry stamped in the future counts as fresh).
    bool isFresh(const QDateTime &now) const;
    bool operator==(const DetectionCache &) const = default;
};
