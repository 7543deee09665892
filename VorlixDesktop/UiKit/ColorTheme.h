#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

// The user's accent theme; stored as its raw value.
enum class ColorTheme { Sage, Indigo, Slate, Coral };

QList<ColorTheme> allColorThemes();
QString colorThemeRawValue(ColorTheme theme);
// Exact, case-sensitive match of a raw value.
std::optional<ColorTheme> colorThemeFromRaw(const QString &raw);
QColor colorThemeAccent(ColorTheme theme);
