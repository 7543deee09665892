#pragma once

#include "MachinePickerItem.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// The machines a picker or the switcher's menu offers, one row per machine,
// its value under the role "machine".
class MachinePickerListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { MachineRole = Qt::UserRole + 1 };

    explicit MachinePickerListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    const QList<MachinePickerItem> &rows() const { return m_rows; }
    void setRows(const QList<MachinePickerItem> &rows);
    Q_INVOKABLE MachinePickerItem at(int row) const { return m_rows.value(row); }

Q_SIGNALS:
    void countChanged();

private:
    QList<MachinePickerItem> m_rows;
};
