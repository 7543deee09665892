#include "LocalServerPortListModel.h"

LocalServerPortListModel::LocalServerPortListModel(QObject *parent) : QAbstractListModel(parent) {}

int LocalServerPortListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant LocalServerPortListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case PortRole: return qlonglong(row.port.port);
    case ProcessRole: return row.port.process;
    case BindAddrRole: return row.port.bindAddr;
    case ListeningRole: return row.port.listening;
    case TitleRole: return row.title;
    case ScopeRole: return row.scope;
    case KeyRole: return row.key;
    case BusyRole: return row.busy;
    case ShowsOpenRole: return row.showsOpen;
    case ShowsShareRole: return row.showsShare;
    case ShowsRemoveRole: return row.showsRemove;
    default: return {};
    }
}

QHash<int, QByteArray> LocalServerPortListModel::roleNames() const
{
    return {{PortRole, "port"},           {ProcessRole, "process"},   {BindAddrRole, "bindAddr"},
            {ListeningRole, "listening"}, {TitleRole, "title"},       {ScopeRole, "scope"},
            {KeyRole, "rowKey"},          {BusyRole, "busy"},         {ShowsOpenRole, "showsOpen"},
            {ShowsShareRole, "showsShare"}, {ShowsRemoveRole, "showsRemove"}};
}

void LocalServerPortListModel::setRows(const QList<Row> &rows)
{
    if (rows == m_rows)
        return;
    bool sameKeys = rows.size() == m_rows.size();
    for (qsizetype i = 0; sameKeys && i < rows.size(); ++i)
        sameKeys = rows.at(i).key == m_rows.at(i).key;
    if (sameKeys) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows.at(i) == m_rows.at(i))
                continue;
            m_rows[i] = rows.at(i);
            Q_EMIT dataChanged(index(int(i)), index(int(i)));
        }
        return;
    }
    const bool countChanges = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = rows;
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
}

const LocalServerPortListModel::Row *LocalServerPortListModel::find(int64_t port) const
{
    for (const Row &row : m_rows) {
        if (row.port.port == port)
            return &row;
    }
    return nullptr;
}
