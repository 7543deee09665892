// Device approval records as reply bodies: the waiting requests
// ({"pending": [...]}), the account's devices ({"devices": [...]}), a
// resolved request, and this device's own approval status.
#include "RelayReplies.h"

#include <DeviceApprovalCore/DeviceApprovalPendingRequest.h>
#include <DeviceApprovalCore/DeviceApprovalResolvedEvent.h>
#include <DeviceApprovalCore/UserDevice.h>
#include <RelayClientCore/RelayDeviceApproval.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    (void)RelayReplies::listIn<DeviceApprovalPendingRequest>(body, "pending", &DeviceApprovalPendingRequest::read);
    (void)RelayReplies::listIn<UserDevice>(body, "devices", &UserDevice::read);
    (void)RelayReplies::object<DeviceApprovalResolvedEvent>(body, &DeviceApprovalResolvedEvent::read);
    (void)RelayReplies::object<RelayDeviceApproval>(body, &RelayDeviceApproval::readStatus);
    return 0;
}
