/*
 * Lists the colour themes as rows, working out the id, label and accent from the theme at that row
 * when asked, with no copy kept in the model.
 */
#include "ThemeSwatchModel.h"

#include <UiKit/ColorTheme.h>

ThemeSwatchModel::ThemeSwatchModel(QObject *parent) : QAbstractListModel(parent) {}

int ThemeSwatchModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(allColorThemes().size());
}

QVariant ThemeSwatchModel::data(const QModelIndex &index, int role) const
{
    // Fetched once per call, so the bounds check and the lookup use the same list.
    const QList<ColorTheme> themes = allColorThemes();
    if (!index.isValid() || index.row() < 0 || index.row() >= themes.size())
        return {};
    const ColorTheme theme = themes.at(index.row());
    switch (role) {
    case ThemeIdRole:
        return colorThemeRawValue(theme);
    case LabelRole: {
        // Only the first letter is raised, so "blue" would read "Blue"; this needs a raw value
        // that is not empty.
        QString label = colorThemeRawValue(theme);
        label[0] = label[0].toUpper();
        return label;
    }
    case AccentRole:
        return colorThemeAccent(theme);
    default:
        return {};
    }
}

QHash<int, QByteArray> ThemeSwatchModel::roleNames() const
{
    return {{ThemeIdRole, "themeId"}, {LabelRole, "label"}, {AccentRole, "accent"}};
}
