#pragma once

#include "UninstallItem.h"

#include <Foundation/KeyedListModel.h>
#include <QtQml/qqmlregistration.h>

#include <vector>

// The rows of one group of an uninstall plan, in the plan's order, keyed by
// item.
class UninstallItemModel : public KeyedListModel<UninstallItem> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The uninstall manager owns its plan's rows.")
public:
    enum Role { KeyRole = Qt::UserRole + 1, TitleRole, LineRole, ReasonRole };

    explicit UninstallItemModel(QObject *parent = nullptr);

    void setItems(const std::vector<UninstallItem> &items) { setRows(QList<UninstallItem>(items.begin(), items.end())); }

    QHash<int, QByteArray> roleNames() const override;

protected:
    QString keyOf(const UninstallItem &row) const override { return row.key; }
    QVariant rowData(const UninstallItem &item, int role) const override;
};
