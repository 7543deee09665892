/*
 * Moves an account device between wire JSON and the struct. Reading pulls the fields through one
 * JsonReader and asks it once, at the end, whether they were acceptable. Times stay as raw
 * milliseconds, so writing returns the numbers that were read, and UTC dates are built from them
 * only on request.
 */
#include "UserDevice.h"

#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

namespace {
// An absent time stays absent instead of becoming 1970; 1000 gives one second past the epoch.
std::optional<QDateTime> dateOf(const std::optional<int64_t> &ms)
{
    if (!ms)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC);
}
} // namespace

std::optional<QDateTime> UserDevice::approvedAt() const { return dateOf(approvedAtMs); }
std::optional<QDateTime> UserDevice::createdAt() const { return dateOf(createdAtMs); }
std::optional<QDateTime> UserDevice::lastSeenAt() const { return dateOf(lastSeenAtMs); }

std::optional<UserDevice> UserDevice::read(JsonReader &reader)
{
    UserDevice d;
    d.deviceId = reader.requiredString("deviceId");
    d.fingerprint = reader.requiredString("fingerprint");
    d.platform = DevicePlatform{reader.requiredString("platform")};
    d.deviceName = reader.requiredString("deviceName");
    d.appVersion = reader.requiredString("appVersion");
    d.status = reader.requiredString("status");
    d.approvalScope = reader.optionalString("approvalScope");
    d.approvedAtMs = reader.optionalInt("approvedAt");
    d.lastIp = reader.requiredString("lastIp");
    d.requestCount = reader.requiredInt("requestCount");
    d.createdAtMs = reader.optionalInt("createdAt");
    d.lastSeenAtMs = reader.optionalInt("lastSeenAt");
    // The reads above carry on after a failure, so this test is what keeps a partly filled record
    // from being returned.
    if (!reader.ok())
        return std::nullopt;
    return d;
}

nlohmann::json UserDevice::toJson() const
{
    nlohmann::json j = {
        {"deviceId", deviceId.toStdString()},
        {"fingerprint", fingerprint.toStdString()},
        {"platform", platform.rawValue.toStdString()},
        {"deviceName", deviceName.toStdString()},
        {"appVersion", appVersion.toStdString()},
        {"status", status.toStdString()},
        {"lastIp", lastIp.toStdString()},
        {"requestCount", requestCount},
    };
    // An optional field that was null on reading is absent by now, so it gets no key here either.
    if (approvalScope)
        j["approvalScope"] = approvalScope->toStdString();
    if (approvedAtMs)
        j["approvedAt"] = *approvedAtMs;
    if (createdAtMs)
        j["createdAt"] = *createdAtMs;
    if (lastSeenAtMs)
        j["lastSeenAt"] = *lastSeenAtMs;
    return j;
}
