#pragma once

#include "InboxMessageItem.h"

#include <Foundation/KeyedListModel.h>
#include <QHash>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The open thread's messages, oldest first, each with what its row draws.
class InboxMessageListModel : public KeyedListModel<InboxMessageItem> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Published by the Inbox store")
public:
    enum Role { MessageIdRole = Qt::UserRole + 1, MessageRole };

    explicit InboxMessageListModel(QObject *parent = nullptr);

    QHash<int, QByteArray> roleNames() const override;
    // The row of the message `id`, or -1.
    Q_INVOKABLE int rowOf(double id) const;

protected:
    QVariant rowData(const InboxMessageItem &row, int role) const override;
    QString keyOf(const InboxMessageItem &row) const override;
};
