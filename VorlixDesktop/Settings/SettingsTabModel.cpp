/*
 * Presents the fixed tab list as a flat list model. No rows are stored here: reads go to the
 * static list, which does not change, so no reset or change signals are sent.
 */
#include "SettingsTabModel.h"

#include "SettingsTab.h"

SettingsTabModel::SettingsTabModel(QObject *parent) : QAbstractListModel(parent) {}

int SettingsTabModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is itself a row, and rows here have no children.
    return parent.isValid() ? 0 : int(SettingsTab::allCases().size());
}

QVariant SettingsTabModel::data(const QModelIndex &index, int role) const
{
    const QStringList &tabs = SettingsTab::allCases();
    if (!index.isValid() || index.row() < 0 || index.row() >= tabs.size())
        return {};
    const QString &tab = tabs.at(index.row());
    switch (role) {
    case TabIdRole:
        return tab;
    case TitleKeyRole:
        return SettingsTab::titleKey(tab);
    default:
        return {};
    }
}

QHash<int, QByteArray> SettingsTabModel::roleNames() const
{
    return {{TabIdRole, "tabId"}, {TitleKeyRole, "titleKey"}};
}

QStringList SettingsTabModel::sections(const QString &tab) const { return SettingsTab::sections(tab); }
