#pragma once

#include "ApprovedDeviceListModel.h"
#include "DeviceRelayAccess.h"

#include <DeviceApprovalCore/UserDevice.h>
#include <Foundation/LoadState.h>

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <optional>

// The signed-in account's devices: with the account's token it lists them
// (the approved ones shown) and revokes one, keeping a failed revocation on
// the device's row. A reply for an account no longer signed in changes
// nothing. Every outcome ends in published state; nothing throws. Main
// thread only.
class AccountDeviceStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Part of the DeviceApprovalStore")
    Q_PROPERTY(ApprovedDeviceListModel *approvedDevices READ approvedDevices CONSTANT)
    // Failed: its text is the relay's (or the transport's) own.
    Q_PROPERTY(LoadState devicesState READ devicesState NOTIFY devicesStateChanged)
public:

    struct Options {
        DeviceRelayAccess::TokenSource accountToken;
        // The clock of the relative times (the system's when empty).
        std::function<int64_t()> now;
    };

    AccountDeviceStore(const DeviceRelayAccess &relay, Options options, QObject *parent = nullptr);

    ApprovedDeviceListModel *approvedDevices() { return &m_devicesModel; }
    // Every device of the account, in the relay's order.
    const QList<UserDevice> &devices() const { return m_devices; }
    const LoadState &devicesState() const { return m_devicesState; }
    // Why the last revocation of a device failed, per device, worded when shown.
    const QHash<QString, ActionOutcome> &revokeFailures() const { return m_revokeFailures; }

    QCoro::Task<> refreshDevicesAsync();
    // Ignored while a revocation of the same device runs.
    QCoro::Task<> revokeAsync(QString deviceId);
    Q_INVOKABLE void refreshDevices();
    Q_INVOKABLE void revoke(const QString &deviceId);

Q_SIGNALS:
    void devicesStateChanged();

private:
    std::optional<QString> accountToken() const;
    void setDevicesState(const LoadState &state);
    void publishDevices();

    const DeviceRelayAccess &m_relay;
    Options m_options;
    ApprovedDeviceListModel m_devicesModel;
    QList<UserDevice> m_devices;
    std::optional<QString> m_devicesToken;
    LoadState m_devicesState;
    QSet<QString> m_revoking;
    QHash<QString, ActionOutcome> m_revokeFailures;
};
