/*
 * Serves message rows to QML, keyed by message id.
 */
#include "InboxMessageListModel.h"

#include <QLocale>

InboxMessageListModel::InboxMessageListModel(QObject *parent) : KeyedListModel(parent)
{
}

QString InboxMessageListModel::keyOf(const InboxMessageItem &row) const
{
    // The shortest form that reads back exactly keeps ids distinct. With six digits, 1234567 and
    // 1234568 would both become "1.23457e+06".
    return QString::number(row.messageId(), 'g', QLocale::FloatingPointShortest);
}

QVariant InboxMessageListModel::rowData(const InboxMessageItem &item, int role) const
{
    switch (role) {
    case MessageIdRole:
        return item.messageId();
    case MessageRole:
        return QVariant::fromValue(item);
    default:
        return {};
    }
}

QHash<int, QByteArray> InboxMessageListModel::roleNames() const
{
    return {{MessageIdRole, "messageId"}, {MessageRole, "message"}};
}

int InboxMessageListModel::rowOf(double id) const
{
    // A linear search; the first match wins.
    for (qsizetype i = 0; i < rows().size(); ++i) {
        if (rows().at(i).messageId() == id)
            return int(i);
    }
    return -1;
}
