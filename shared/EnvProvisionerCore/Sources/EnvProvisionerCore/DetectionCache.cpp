/*
 * Stores a detection as JSON with its time in seconds, and judges its age on that same scale.
 */
#include "DetectionCache.h"

#include <nlohmann/json.hpp>

#include <QTimeZone>

double DetectionCache::secondsSinceReferenceDate(const QDateTime &moment)
{
    // Fixed to UTC, so the result does not depend on the local time zone; half past midnight that
    // day gives 1800.
    static const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    return double(reference.msecsTo(moment)) / 1000.0;
}

DetectionCache DetectionCache::taken(const QDateTime &now, const DetectedComponents &components)
{
    return DetectionCache{secondsSinceReferenceDate(now), components};
}

QByteArray DetectionCache::encode() const
{
    const nlohmann::json value{{"ts", ts}, {"components", components.toJson()}};
    return QByteArray::fromStdString(value.dump());
}

std::optional<DetectionCache> DetectionCache::decode(const QByteArray &data)
{
    // With exceptions off, broken input yields a discarded value, which is not an object and so
    // fails the next test.
    const nlohmann::json value = nlohmann::json::parse(data.constBegin(), data.constEnd(), nullptr, false);
    if (!value.is_object())
        return std::nullopt;
    const auto ts = value.find("ts");
    const auto components = value.find("components");
    if (ts == value.end() || !ts->is_number() || components == value.end())
        return std::nullopt;
    const std::optional<DetectedComponents> detected = DetectedComponents::fromJson(*components);
    if (!detected)
        return std::nullopt;
    return DetectionCache{ts->get<double>(), *detected};
}

bool DetectionCache::isFresh(const QDateTime &now) const
{
    // The limit is exclusive: an age of 86399.9 is fresh, 86400 is not.
    return secondsSinceReferenceDate(now) - ts < validSeconds;
}
