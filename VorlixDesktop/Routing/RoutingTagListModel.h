#pragma once

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// The task-tag vocabulary as the routing page explains it: one row per tag in
// the vocabulary's order, with its label, definition and the agent kinds it
// prefers ("AGY → CodeBuddy → Claude").
class RoutingTagListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
public:
    enum Role { KeyRole = Qt::UserRole + 1, LabelRole, DefinitionRole, PreferredKindsRole };

    explicit RoutingTagListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};
