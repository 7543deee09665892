#pragma once

#include "InboxMessageItem.h"
#include "InboxRowsModel.h"

#include <QHash>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The open thread's messages, oldest first, each with what its row draws.
class InboxMessageListModel : public InboxRowsModel<InboxMessageItem> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Published by the Inbox store")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { MessageIdRole = Qt::UserRole + 1, MessageRole };

    explicit InboxMessageListModel(QObject *parent = nullptr);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return rowCount(); }
    // The row of the message `id`, or -1.
    Q_INVOKABLE int rowOf(double id) const;

Q_SIGNALS:
    void countChanged();

protected:
    QString keyOf(const InboxMessageItem &row) const override;
};
