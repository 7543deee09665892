#include "PendingRequestListModel.h"

#include "DeviceRowText.h"
#include "RelativeTimeText.h"

#include <QDateTime>

PendingRequestListModel::PendingRequestListModel(std::function<int64_t()> now, QObject *parent)
    : QAbstractListModel(parent),
      m_now(now ? std::move(now) : [] { return QDateTime::currentMSecsSinceEpoch(); })
{
}

int PendingRequestListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PendingRequestListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    const DeviceApprovalPendingRequest &r = row.request;
    switch (role) {
    case RequestIdRole:
        return r.requestId;
    case DeviceNameRole:
        return r.deviceName;
    case PlatformNameRole:
        return DeviceRowText::platformName(r.platform);
    case PlatformSymbolRole:
        return r.platform.sfSymbolName();
    case LocationLineRole:
        return DeviceRowText::locationLine(r);
    case RelativeTimeRole:
        return RelativeTimeText::format(r.requestedAtMs, m_now());
    case AskedLineRole:
        return DeviceRowText::askedLine(r.requestCount);
    case UrgentRole:
        return devicePriorStatusIsUrgent(r.priorStatus);
    case FingerprintRole:
        return r.fingerprint;
    case ResultLineRole: {
        const auto line = DeviceRowText::resultLine(row.result);
        return line ? line->text : QString();
    }
    case ResultIsWarningRole: {
        const auto line = DeviceRowText::resultLine(row.result);
        return line && line->warning;
    }
    case BusyRole:
        return row.busy;
    case FocusedRole:
        return row.focused;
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
            {FocusedRole, "focused"}};
}

void PendingRequestListModel::setRows(const QList<Row> &rows)
{
    const auto sameRequests = [&] {
        if (rows.size() != m_rows.size())
            return false;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows.at(i).request.requestId != m_rows.at(i).request.requestId)
                return false;
        }
        return true;
    };
    if (sameRequests()) {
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

void PendingRequestListModel::refreshTexts()
{
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(m_rows.size()) - 1));
}

int PendingRequestListModel::indexOf(const QString &requestId) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).request.requestId == requestId)
            return int(i);
    }
    return -1;
}
