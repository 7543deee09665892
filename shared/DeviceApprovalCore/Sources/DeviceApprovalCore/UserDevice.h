#pragma once

#include "DevicePlatform.h"

#include <nlohmann/json_fwd.hpp>

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

class JsonReader;

// One device of the account. Read strictly.
struct UserDevice {
    QString deviceId;
    QString fingerprint;
    DevicePlatform platform;
    QString deviceName;
    QString appVersion;
    QString status;                          // "approved" means approved
    std::optional<QString> approvalScope;
    std::optional<int64_t> approvedAtMs;     // wire key "approvedAt"
    QString lastIp;
    int64_t requestCount = 0;
    std::optional<int64_t> createdAtMs;      // wire key "createdAt"
    std::optional<int64_t> lastSeenAtMs;     // wire key "lastSeenAt"

    const QString &id() const { return deviceId; }
    std::optional<QDateTime> approvedAt() const;
    std::optional<QDateTime> createdAt() const;
    std::optional<QDateTime> lastSeenAt() const;
    bool isApproved() const { return status == QLatin1String("approved"); }

    static std::optional<UserDevice> read(JsonReader &reader);
    // Absent optional fields are left out.
    nlohmann::json toJson() const;

    bool operator==(const UserDevice &) const = default;
};
