#pragma once

#include "MachinePickerItem.h"

#include <Foundation/KeyedListModel.h>

#include <QList>
#include <QtQml/qqmlregistration.h>

// The machines a picker or the switcher's menu offers, one row per machine,
// its value under the role "machine", keyed by the machine's id.
class MachinePickerListModel : public KeyedListModel<MachinePickerItem> {
    Q_OBJECT
    QML_ELEMENT
public:
    enum Role { MachineRole = Qt::UserRole + 1 };

    explicit MachinePickerListModel(QObject *parent = nullptr);

    QHash<int, QByteArray> roleNames() const override;
    Q_INVOKABLE MachinePickerItem at(int row) const { return rows().value(row); }

protected:
    QString keyOf(const MachinePickerItem &row) const override { return QString::number(row.id); }
    QVariant rowData(const MachinePickerItem &row, int role) const override;
};
