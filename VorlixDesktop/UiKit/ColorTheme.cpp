/*
 * Maps each theme to the string it is stored as and to its accent colour, and turns a stored
 * string back into a theme by comparing it with the raw value of each listed theme.
 */
#include "ColorTheme.h"

QList<ColorTheme> allColorThemes()
{
    // A theme left out here cannot be read back by colorThemeFromRaw, even when it has a raw
    // value.
    return {ColorTheme::Sage, ColorTheme::Indigo, ColorTheme::Slate, ColorTheme::Coral};
}

QString colorThemeRawValue(ColorTheme theme)
{
    switch (theme) {
    case ColorTheme::Sage: return QStringLiteral("sage");
    case ColorTheme::Indigo: return QStringLiteral("indigo");
    case ColorTheme::Slate: return QStringLiteral("slate");
    case ColorTheme::Coral: return QStringLiteral("coral");
    }
    // Reached only by a value that is no enumerator, such as a cast integer.
    return QStringLiteral("slate");
}

std::optional<ColorTheme> colorThemeFromRaw(const QString &raw)
{
    for (ColorTheme theme : allColorThemes()) {
        if (colorThemeRawValue(theme) == raw)
            return theme;
    }
    return std::nullopt;
}

QColor colorThemeAccent(ColorTheme theme)
{
    switch (theme) {
    case ColorTheme::Sage: return QColor::fromRgb(125, 181, 142);
    case ColorTheme::Indigo: return QColor::fromRgb(123, 79, 232);
    case ColorTheme::Slate: return QColor::fromRgb(93, 107, 133);
    case ColorTheme::Coral: return QColor::fromRgb(201, 100, 66);
    }
    return QColor::fromRgb(93, 107, 133);
}
