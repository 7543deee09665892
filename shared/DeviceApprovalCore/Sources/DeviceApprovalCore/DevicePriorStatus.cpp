/*
 * Keeps the wire spellings in one switch and parses by searching its results, so both directions
 * use the same texts.
 */
#include "DevicePriorStatus.h"

QString devicePriorStatusRawValue(DevicePriorStatus status)
{
    switch (status) {
    case DevicePriorStatus::FirstSeen: return QStringLiteral("first_seen");
    case DevicePriorStatus::PreviouslyDenied: return QStringLiteral("previously_denied");
    case DevicePriorStatus::ExpiredRetry: return QStringLiteral("expired_retry");
    }
    return {};
}

std::optional<DevicePriorStatus> devicePriorStatusFromRawValue(const QString &raw)
{
    // A new status must be added here as well, or it could be written but not read back.
    for (auto s : {DevicePriorStatus::FirstSeen, DevicePriorStatus::PreviouslyDenied, DevicePriorStatus::ExpiredRetry}) {
        if (devicePriorStatusRawValue(s) == raw)
            return s;
    }
    return std::nullopt;
}

bool devicePriorStatusIsUrgent(DevicePriorStatus status)
{
    return status == DevicePriorStatus::PreviouslyDenied;
}
