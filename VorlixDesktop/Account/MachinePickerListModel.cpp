#include "MachinePickerListModel.h"

MachinePickerListModel::MachinePickerListModel(QObject *parent) : QAbstractListModel(parent) {}

int MachinePickerListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant MachinePickerListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || role != MachineRole)
        return {};
    return QVariant::fromValue(m_rows.at(index.row()));
}

QHash<int, QByteArray> MachinePickerListModel::roleNames() const
{
    return {{MachineRole, "machine"}};
}

void MachinePickerListModel::setRows(const QList<MachinePickerItem> &rows)
{
    if (rows == m_rows)
        return;
    const bool countChanges = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = rows;
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
}
