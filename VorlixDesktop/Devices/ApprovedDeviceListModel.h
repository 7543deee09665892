#pragma once

#include <DeviceApprovalCore/UserDevice.h>

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The account's approved devices as the Devices page lists them, in the
// relay's order: one row per device with its lines, whether its revocation
// runs, and why the last one failed.
class ApprovedDeviceListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The device approval store owns its lists.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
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

    struct Row {
        UserDevice device;
        bool revoking = false;
        QString revokeFailure;  // the relay's words; empty when the last revocation did not fail
        bool operator==(const Row &) const = default;
    };

    explicit ApprovedDeviceListModel(std::function<int64_t()> now = {}, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    const QList<Row> &rows() const { return m_rows; }
    void setRows(const QList<Row> &rows);
    void refreshTexts();
    Q_INVOKABLE int indexOf(const QString &deviceId) const;

Q_SIGNALS:
    void countChanged();

private:
    std::function<int64_t()> m_now;
    QList<Row> m_rows;
};
