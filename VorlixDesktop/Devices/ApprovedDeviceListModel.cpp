#include "ApprovedDeviceListModel.h"

#include "DeviceRowText.h"

#include <Foundation/LanguageManager.h>

#include <QDateTime>

ApprovedDeviceListModel::ApprovedDeviceListModel(std::function<int64_t()> now, QObject *parent)
    : QAbstractListModel(parent),
      m_now(now ? std::move(now) : [] { return QDateTime::currentMSecsSinceEpoch(); })
{
}

int ApprovedDeviceListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ApprovedDeviceListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    const UserDevice &d = row.device;
    switch (role) {
    case DeviceIdRole:
        return d.deviceId;
    case DeviceNameRole:
        return d.deviceName;
    case PlatformSymbolRole:
        return d.platform.sfSymbolName();
    case FingerprintRole:
        return d.fingerprint;
    case GlobalRole:
        return d.approvalScope == QStringLiteral("global");
    case ApprovedLineRole:
        return DeviceRowText::approvedLine(d, m_now());
    case RevokingRole:
        return row.revoking;
    case RevokeFailureRole:
        return row.revokeFailure.isEmpty()
            ? QString()
            : LanguageManager::text(QStringLiteral("macos.device_approval_view.revoke_failed"), {row.revokeFailure});
    default:
        return {};
    }
}

QHash<int, QByteArray> ApprovedDeviceListModel::roleNames() const
{
    return {{DeviceIdRole, "deviceId"},         {DeviceNameRole, "deviceName"},
            {PlatformSymbolRole, "platformSymbol"}, {FingerprintRole, "fingerprint"},
            {GlobalRole, "global"},             {ApprovedLineRole, "approvedLine"},
            {RevokingRole, "revoking"},         {RevokeFailureRole, "revokeFailure"}};
}

void ApprovedDeviceListModel::setRows(const QList<Row> &rows)
{
    const auto sameDevices = [&] {
        if (rows.size() != m_rows.size())
            return false;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows.at(i).device.deviceId != m_rows.at(i).device.deviceId)
                return false;
        }
        return true;
    };
    if (sameDevices()) {
        m_rows = rows;
        refreshTexts();
        return;
    }
    const bool countChanges = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = rows;
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
}

void ApprovedDeviceListModel::refreshTexts()
{
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
}

int ApprovedDeviceListModel::indexOf(const QString &deviceId) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).device.deviceId == deviceId)
            return int(i);
    }
    return -1;
}
