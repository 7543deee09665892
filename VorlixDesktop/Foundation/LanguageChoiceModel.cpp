#include "LanguageChoiceModel.h"

LanguageChoiceModel::LanguageChoiceModel(QObject *parent) : QAbstractListModel(parent) {}

int LanguageChoiceModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(AppLanguage::allCases().size());
}

QVariant LanguageChoiceModel::data(const QModelIndex &index, int role) const
{
    const auto cases = AppLanguage::allCases();
    if (!index.isValid() || index.row() >= int(cases.size()))
        return {};
    const AppLanguage language = cases[index.row()];
    switch (role) {
    case CodeRole:
        return language.rawValue();
    case NameRole:
        return language.displayName();
    default:
        return {};
    }
}

QHash<int, QByteArray> LanguageChoiceModel::roleNames() const
{
    return {{CodeRole, "code"}, {NameRole, "name"}};
}
