#include "UninstallItemModel.h"

UninstallItemModel::UninstallItemModel(QObject *parent) : QAbstractListModel(parent) {}

void UninstallItemModel::setItems(const std::vector<UninstallItem> &items)
{
    if (items == m_items)
        return;
    const bool countChanges = items.size() != m_items.size();
    beginResetModel();
    m_items = items;
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
}

int UninstallItemModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant UninstallItemModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= int(m_items.size()))
        return {};
    const UninstallItem &item = m_items[size_t(index.row())];
    switch (role) {
    case KeyRole: return item.key;
    case TitleRole: return item.title;
    case LineRole: return item.target + QLatin1Char(' ') + item.locator;
    case ReasonRole: return item.reason.value_or(QString());
    }
    return {};
}

QHash<int, QByteArray> UninstallItemModel::roleNames() const
{
    return {{KeyRole, "key"}, {TitleRole, "title"}, {LineRole, "line"}, {ReasonRole, "reason"}};
}
