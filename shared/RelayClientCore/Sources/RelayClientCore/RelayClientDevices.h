#pragma once

#include "RelayClientPart.h"

#include <DeviceApprovalCore/DeviceApprovalPendingRequest.h>
#include <DeviceApprovalCore/UserDevice.h>

#include <QList>
#include <QString>

#include <QCoroTask>

// The account's device approvals: pending requests, approve, deny, the
// account's devices, revoke. Part of RelayClient.
class RelayClientDevices : public RelayClientPart<RelayClientDevices> {
public:
    QCoro::Task<QList<DeviceApprovalPendingRequest>> fetchPendingDeviceApprovals() const;
    QCoro::Task<void> approveDeviceRequest(const QString &requestId) const;
    QCoro::Task<void> denyDeviceRequest(const QString &requestId) const;
    QCoro::Task<QList<UserDevice>> fetchUserDevices() const;
    QCoro::Task<void> revokeDevice(const QString &deviceId) const;

protected:
    RelayClientDevices() = default;
};
