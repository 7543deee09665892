/*
 * Turns a row into the values QML reads by role. Texts and times are worked out at each read, so
 * the age of an approval follows the clock without a change to the row, once the view is told to
 * read again.
 */
#include "ApprovedDeviceListModel.h"

#include "DeviceRowText.h"

#include <Foundation/LanguageManager.h>
#include <UiKit/BoundedText.h>

#include <QDateTime>

// An empty function is replaced by the system clock in milliseconds, so m_now can be called
// without a check.
ApprovedDeviceListModel::ApprovedDeviceListModel(std::function<int64_t()> now, QObject *parent)
    : KeyedListModel(parent),
      m_now(now ? std::move(now) : [] { return QDateTime::currentMSecsSinceEpoch(); })
{
}

QVariant ApprovedDeviceListModel::rowData(const Row &row, int role) const
{
    const UserDevice &d = row.device;
    switch (role) {
    case DeviceIdRole:
        return d.deviceId;
    case DeviceNameRole:
        return BoundedText::row(d.deviceName);
    case PlatformSymbolRole:
        return d.platform.sfSymbolName();
    case FingerprintRole:
        return BoundedText::row(d.fingerprint);
    case GlobalRole:
        return d.approvalScope == QStringLiteral("global");
    case ApprovedLineRole:
        return DeviceRowText::approvedLine(d, m_now());
    case RevokingRole:
        return row.revoking;
    case RevokeFailureRole:
        return BoundedText::row(row.revokeOutcome.text());
    default:
        return {};
    }
}

QHash<int, QByteArray> ApprovedDeviceListModel::roleNames() const
{
    // QML delegates bind to these names; a new role needs an entry here and a case in rowData.
    return {{DeviceIdRole, "deviceId"},         {DeviceNameRole, "deviceName"},
            {PlatformSymbolRole, "platformSymbol"}, {FingerprintRole, "fingerprint"},
            {GlobalRole, "global"},             {ApprovedLineRole, "approvedLine"},
            {RevokingRole, "revoking"},         {RevokeFailureRole, "revokeFailure"}};
}
