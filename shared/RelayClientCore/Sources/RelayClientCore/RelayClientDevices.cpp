// Device approvals: pending requests, approve, deny, the account's devices, revoke.
#include "RelayClient.h"

#include "RelayPath.h"

#include <DeviceApprovalCore/DevicePriorStatus.h>
#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

namespace {

// Reads the list under one key of a JSON object, using a read function for each element. The
// lambda checks the reader after the whole list, so a failed read gives nullopt instead of a
// shortened list.
template <typename T>
QList<T> envelopeList(const QByteArray &body, const char *key, std::optional<T> (*read)(JsonReader &))
{
    return RelayClient::decode<QList<T>>(body, [key, read](JsonReader &reader) -> std::optional<QList<T>> {
        auto list = reader.requiredList<T>(key, read);
        if (!reader.ok())
            return std::nullopt;
        // Move iterators carry the elements into the QList without copying each one.
        return QList<T>(std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
    });
}

// A pending request whose prior status this app does not know yet is left
// out; the others are read strictly. One such request never hides the rest.
std::optional<std::optional<DeviceApprovalPendingRequest>> readPendingRequest(JsonReader &reader)
{
    // Looked at before the strict read, so an unknown status can be told apart from a malformed
    // request.
    const std::optional<QString> prior = reader.optionalString("priorStatus");
    if (!reader.ok())
        return std::nullopt;
    // The two optionals mean different things: an outer nullopt fails the whole list, while an
    // outer value holding an empty inner one only marks this request to be skipped.
    if (prior && !devicePriorStatusFromRawValue(*prior))
        return std::optional<DeviceApprovalPendingRequest>();
    std::optional<DeviceApprovalPendingRequest> request = DeviceApprovalPendingRequest::read(reader);
    if (!request)
        return std::nullopt;
    // Wraps the request in the outer optional, so the caller sees a successful read with a value.
    return request;
}

QByteArray requestIdBody(const QString &requestId)
{
    return RelayClient::jsonBody({{"requestId", requestId.toStdString()}});
}

}  // namespace

QCoro::Task<QList<DeviceApprovalPendingRequest>> RelayClientDevices::fetchPendingDeviceApprovals() const
{
    // The copy lives in the coroutine frame, so nothing after a suspension depends on this object
    // still existing.
    const RelayClient self = client();
    const QByteArray body = co_await self.call("GET", QStringLiteral("/api/devices/pending"));
    auto reading = RelayClient::readAside(body, [](const QByteArray &bytes) {
        QList<DeviceApprovalPendingRequest> known;
        for (std::optional<DeviceApprovalPendingRequest> &request :
             envelopeList<std::optional<DeviceApprovalPendingRequest>>(bytes, "pending", &readPendingRequest)) {
            // Drops the empty entries that readPendingRequest leaves for unknown statuses; the
            // order of the rest is kept.
            if (request)
                known.append(std::move(*request));
        }
        return known;
    });
    co_return co_await reading;
}

QCoro::Task<void> RelayClientDevices::approveDeviceRequest(const QString &requestId) const
{
    const RelayClient self = client();
    // The body is built before the call can suspend, so the requestId reference is not needed
    // afterwards.
    co_await self.call("POST", QStringLiteral("/api/devices/approve"), requestIdBody(requestId));
}

QCoro::Task<void> RelayClientDevices::denyDeviceRequest(const QString &requestId) const
{
    const RelayClient self = client();
    co_await self.call("POST", QStringLiteral("/api/devices/deny"), requestIdBody(requestId));
}

QCoro::Task<QList<UserDevice>> RelayClientDevices::fetchUserDevices() const
{
    const RelayClient self = client();
    const QByteArray body = co_await self.call("GET", QStringLiteral("/api/devices"));
    auto reading = RelayClient::readAside(
        body, [](const QByteArray &bytes) { return envelopeList<UserDevice>(bytes, "devices", &UserDevice::read); });
    co_return co_await reading;
}

QCoro::Task<void> RelayClientDevices::revokeDevice(const QString &deviceId) const
{
    const RelayClient self = client();
    // The id is chosen by the enrolling device: one segment, so it cannot name another endpoint.
    const QString path = QStringLiteral("/api/devices/") + RelayPath::segment(deviceId) + QStringLiteral("/revoke");
    // The device is named by the path alone; the body is just an empty JSON object.
    co_await self.call("POST", path, QByteArray("{}"));
}
