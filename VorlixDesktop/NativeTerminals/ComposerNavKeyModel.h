#pragma once

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// The key strip's buttons in order, with what each sends and how it reads.
class ComposerNavKeyModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
public:
    enum Role { KeyNameRole = Qt::UserRole + 1, SymbolRole, AccessibleNameRole, HelpTextRole, RawValueRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};
