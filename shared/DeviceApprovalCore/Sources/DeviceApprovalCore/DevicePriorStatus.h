#pragma once

#include <QString>

#include <optional>

// What the relay knows of an asking device's earlier requests.
enum class DevicePriorStatus {
    FirstSeen,         // "first_seen"
    PreviouslyDenied,  // "previously_denied"
    ExpiredRetry,      // "expired_retry"
};

QString devicePriorStatusRawValue(DevicePriorStatus status);
// Absent for any other text.
std::optional<DevicePriorStatus> devicePriorStatusFromRawValue(const QString &raw);
// A device that was denied before asks again: worth a more urgent notice.
bool devicePriorStatusIsUrgent(DevicePriorStatus status);
