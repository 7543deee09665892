/*
 * Serves pending request rows to QML delegates. rowData picks a value for a role from the request,
 * its outcome or its flags, and roleNames publishes the names delegates bind to, so a new role
 * needs an entry in both. Wording happens on each read; the row itself holds no finished text.
 */
#include "PendingRequestListModel.h"

#include "DeviceRowText.h"

#include <Foundation/RelativeTimeText.h>
#include <UiKit/BoundedText.h>

#include <QDateTime>

// An empty std::function throws when called, so the system clock replaces it here and rowData can
// call m_now without a check.
PendingRequestListModel::PendingRequestListModel(std::function<int64_t()> now, QObject *parent)
    : KeyedListModel(parent),
      m_now(now ? std::move(now) : [] { return QDateTime::currentMSecsSinceEpoch(); })
{
}

QVariant PendingRequestListModel::rowData(const Row &row, int role) const
{
    const DeviceApprovalPendingRequest &r = row.request;
    switch (role) {
    case RequestIdRole:
        return r.requestId;
    case DeviceNameRole:
        return BoundedText::row(r.deviceName);
    case PlatformNameRole:
        return DeviceRowText::platformName(r.platform);
    case PlatformSymbolRole:
        return r.platform.sfSymbolName();
    case LocationLineRole:
        return BoundedText::row(DeviceRowText::locationLine(r));
    case RelativeTimeRole:
        // The age is measured at the moment of the read, so a shown text moves on only when the
        // view reads this role again.
        return RelativeTimeText::format(r.requestedAtMs, m_now());
    case AskedLineRole:
        return DeviceRowText::askedLine(r.requestCount);
    case UrgentRole:
        return devicePriorStatusIsUrgent(r.priorStatus);
    case FingerprintRole:
        return BoundedText::row(r.fingerprint);
    case ResultLineRole:
        return BoundedText::row(row.outcome.text());
    case ResultIsWarningRole:
        return row.outcome.isFailed();
    case BusyRole:
        return row.busy;
    case DecidedRole:
        return row.decided;
    case FocusedRole:
        return row.focused;
    // An unknown role gives an invalid QVariant, as Qt models do.
    default:
        return {};
    }
}

QHash<int, QByteArray> PendingRequestListModel::roleNames() const
{
    return {{RequestIdRole, "requestId"},         {DeviceNameRole, "deviceName"},
            {PlatformNameRole, "platformName"},   {PlatformSymbolRole, "platformSymbol"},
            {LocationLineRole, "locationLine"},   {RelativeTimeRole, "relativeTime"},
            {AskedLineRole, "askedLine"},         {UrgentRole, "urgent"},
            {FingerprintRole, "fingerprint"},     {ResultLineRole, "resultLine"},
            {ResultIsWarningRole, "resultIsWarning"}, {BusyRole, "busy"},
            {DecidedRole, "decided"},             {FocusedRole, "focused"}};
}
