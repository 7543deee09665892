/*
 * Presents the choices of AppLanguage::allCases() as a flat, read-only list. Nothing is cached:
 * rows and names are worked out on each call, and the parent object, when it is a LanguageManager,
 * supplies the name of the system choice.
 */
#include "LanguageChoiceModel.h"

#include "LanguageManager.h"

LanguageChoiceModel::LanguageChoiceModel(QObject *parent) : QAbstractListModel(parent) {}

int LanguageChoiceModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(AppLanguage::allCases().size());
}

QVariant LanguageChoiceModel::data(const QModelIndex &index, int role) const
{
    const auto cases = AppLanguage::allCases();
    // An index outside the list yields an empty QVariant.
    if (!index.isValid() || index.row() >= int(cases.size()))
        return {};
    const AppLanguage language = cases[index.row()];
    switch (role) {
    case CodeRole:
        return language.rawValue();
    case NameRole:
        // Following the system has no language of its own: it is named in the one shown.
        if (language == AppLanguage::system)
            if (const auto *manager = qobject_cast<const LanguageManager *>(QObject::parent()))
                return manager->L(QStringLiteral("language.system_default"));
        return language.displayName();
    default:
        return {};
    }
}

void LanguageChoiceModel::languageShownChanged()
{
    // Row 0 is taken for the system choice, so `system` must stay first in allCases(). Its code
    // never changes, only its name.
    const QModelIndex system = index(0);
    Q_EMIT dataChanged(system, system, {NameRole});
}

QHash<int, QByteArray> LanguageChoiceModel::roleNames() const
{
    return {{CodeRole, "code"}, {NameRole, "name"}};
}
