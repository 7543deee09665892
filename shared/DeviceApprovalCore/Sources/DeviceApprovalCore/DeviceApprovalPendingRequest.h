#pragma once

#include "DevicePlatform.h"
#include "DevicePriorStatus.h"

#include <nlohmann/json_fwd.hpp>

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

class JsonReader;

// One device waiting for this account's approval. Read strictly: every key is
// required.
struct DeviceApprovalPendingRequest {
    QString requestId;
    QString deviceId;
    QString fingerprint;
    DevicePlatform platform;
    QString deviceName;
    QString appVersion;
    int64_t requestedAtMs = 0;  // wire key "requestedAt"
    QString ip;
    QString ipLocation;
    DevicePriorStatus priorStatus = DevicePriorStatus::FirstSeen;
    int64_t requestCount = 0;

    const QString &id() const { return requestId; }
    QDateTime requestedAt() const;
    // True when `asOf` lies more than `ttlMs` after the request.
    bool isLikelyExpired(const QDateTime &asOf, int64_t ttlMs) const;

    static std::optional<DeviceApprovalPendingRequest> read(JsonReader &reader);
    nlohmann::json toJson() const;

    bool operator==(const DeviceApprovalPendingRequest &) const = default;
};
