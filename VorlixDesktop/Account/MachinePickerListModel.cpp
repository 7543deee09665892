/*
 * Exposes each row as one whole MachinePickerItem value, so any role but MachineRole yields an
 * empty QVariant.
 */
#include "MachinePickerListModel.h"

MachinePickerListModel::MachinePickerListModel(QObject *parent) : KeyedListModel(parent) {}

QVariant MachinePickerListModel::rowData(const MachinePickerItem &row, int role) const
{
    return role == MachineRole ? QVariant::fromValue(row) : QVariant();
}

QHash<int, QByteArray> MachinePickerListModel::roleNames() const
{
    return {{MachineRole, "machine"}};
}
