/*
 * Converts a pending request from and to JSON under the same keys and judges its age. read()
 * fetches all fields first, checks the reader once and only then turns the status text into its
 * enum value, so a caller gets a complete request or none.
 */
#include "DeviceApprovalPendingRequest.h"

#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

QDateTime DeviceApprovalPendingRequest::requestedAt() const
{
    return QDateTime::fromMSecsSinceEpoch(requestedAtMs, Qt::UTC);
}

// Works in double, so extreme timestamps cannot overflow the subtraction. The limit itself is not
// expired: with a ttl of 1000, an age of 1000 gives false and 1001 true. A request dated after
// asOf has a negative age.
bool DeviceApprovalPendingRequest::isLikelyExpired(const QDateTime &asOf, int64_t ttlMs) const
{
    const double nowMs = double(asOf.toMSecsSinceEpoch());
    return nowMs - double(requestedAtMs) > double(ttlMs);
}

std::optional<DeviceApprovalPendingRequest> DeviceApprovalPendingRequest::read(JsonReader &reader)
{
    DeviceApprovalPendingRequest r;
    r.requestId = reader.requiredString("requestId");
    r.deviceId = reader.requiredString("deviceId");
    r.fingerprint = reader.requiredString("fingerprint");
    r.platform = DevicePlatform{reader.requiredString("platform")};
    r.deviceName = reader.requiredString("deviceName");
    r.appVersion = reader.requiredString("appVersion");
    r.requestedAtMs = reader.requiredInt("requestedAt");
    r.ip = reader.requiredString("ip");
    r.ipLocation = reader.requiredString("ipLocation");
    const QString prior = reader.requiredString("priorStatus");
    r.requestCount = reader.requiredInt("requestCount");
    if (!reader.ok())
        return std::nullopt;
    const auto status = devicePriorStatusFromRawValue(prior);
    if (!status) {
        // Reports the unknown text through the reader, so the caller finds the reason where it
        // finds those of the other fields.
        reader.failAt("priorStatus", QStringLiteral("unknown value \"%1\"").arg(prior));
        return std::nullopt;
    }
    r.priorStatus = *status;
    return r;
}

nlohmann::json DeviceApprovalPendingRequest::toJson() const
{
    return {
        {"requestId", requestId.toStdString()},
        {"deviceId", deviceId.toStdString()},
        {"fingerprint", fingerprint.toStdString()},
        {"platform", platform.rawValue.toStdString()},
        {"deviceName", deviceName.toStdString()},
        {"appVersion", appVersion.toStdString()},
        {"requestedAt", requestedAtMs},
        {"ip", ip.toStdString()},
        {"ipLocation", ipLocation.toStdString()},
        {"priorStatus", devicePriorStatusRawValue(priorStatus).toStdString()},
        {"requestCount", requestCount},
    };
}
