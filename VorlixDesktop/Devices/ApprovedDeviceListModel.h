#pragma once

#include <Foundation/ActionOutcome.h>
#include <DeviceApprovalCore/UserDevice.h>

#include <Foundation/KeyedListModel.h>

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

// One approved device's row: the device, whether its revocation runs, and why
// the last one failed.
struct ApprovedDeviceRow {
    UserDevice device;
    bool revoking = false;
    ActionOutcome revokeOutcome;  // none when the last revocation did not fail
    bool operator==(const ApprovedDeviceRow &) const = default;
};

// The account's approved devices as the Devices page lists them, in the
// relay's order, keyed by device id, each with its lines.
class ApprovedDeviceListModel : public KeyedListModel<ApprovedDeviceRow> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The device approval store owns its lists.")
public:
    using Row = ApprovedDeviceRow;

    enum Role {
        DeviceIdRole = Qt::UserRole + 1,
        DeviceNameRole,
        PlatformSymbolRole,
        FingerprintRole,
        GlobalRole,
        ApprovedLineRole,
        RevokingRole,
        RevokeFailureRole,
    };

    explicit ApprovedDeviceListModel(std::function<int64_t()> now = {}, QObject *parent = nullptr);

    QHash<int, QByteArray> roleNames() const override;
    // The row of a device, or -1.
    Q_INVOKABLE int indexOf(const QString &deviceId) const { return indexOfKey(deviceId); }

protected:
    QString keyOf(const Row &row) const override { return row.device.deviceId; }
    QVariant rowData(const Row &row, int role) const override;

private:
    std::function<int64_t()> m_now;
};
