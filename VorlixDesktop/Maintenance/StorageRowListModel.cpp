#include "StorageRowListModel.h"

StorageRowListModel::StorageRowListModel(QObject *parent) : QAbstractListModel(parent) {}

int StorageRowListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant StorageRowListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case KeyRole: return row.key;
    case LabelRole: return row.label;
    case SymbolRole: return row.symbol;
    case SizeRole: return row.sizeText;
    case ReclaimableRole: return row.reclaimableText;
    case FractionRole: return row.fraction;
    case ProgressRole: return int(row.progress);
    case MutedRole: return row.muted;
    default: return {};
    }
}

QHash<int, QByteArray> StorageRowListModel::roleNames() const
{
    return {{KeyRole, "key"},           {LabelRole, "label"},       {SymbolRole, "symbol"},
            {SizeRole, "sizeText"},     {ReclaimableRole, "reclaimableText"}, {FractionRole, "fraction"},
            {ProgressRole, "progress"}, {MutedRole, "muted"}};
}

void StorageRowListModel::setRows(const QList<Row> &rows)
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
