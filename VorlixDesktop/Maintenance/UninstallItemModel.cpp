/*
 * Maps plan items to the named roles that QML delegates read.
 */
#include "UninstallItemModel.h"

UninstallItemModel::UninstallItemModel(QObject *parent) : KeyedListModel(parent) {}

QVariant UninstallItemModel::rowData(const UninstallItem &item, int role) const
{
    switch (role) {
    case KeyRole: return item.key;
    case TitleRole: return item.title;
    // Target and locator share one display line, so "a" and "b" show as "a b".
    case LineRole: return item.target + QLatin1Char(' ') + item.locator;
    // A missing reason becomes an empty string, so delegates always get a string.
    case ReasonRole: return item.reason.value_or(QString());
    }
    return {};
}

QHash<int, QByteArray> UninstallItemModel::roleNames() const
{
    return {{KeyRole, "key"}, {TitleRole, "title"}, {LineRole, "line"}, {ReasonRole, "reason"}};
}
