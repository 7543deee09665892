#pragma once

#include "UninstallItem.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <vector>

// The rows of one group of an uninstall plan, in the plan's order.
class UninstallItemModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The uninstall manager owns its plan's rows.")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { KeyRole = Qt::UserRole + 1, TitleRole, LineRole, ReasonRole };

    explicit UninstallItemModel(QObject *parent = nullptr);

    void setItems(const std::vector<UninstallItem> &items);
    int count() const { return int(m_items.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    std::vector<UninstallItem> m_items;
};
