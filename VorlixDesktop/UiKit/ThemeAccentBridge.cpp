/*
 * Holds the accent theme in one variable behind static calls and announces changes through a
 * single object made on first use.
 */
#include "ThemeAccentBridge.h"

#include <QQmlEngine>

namespace {
ColorTheme g_theme = ColorTheme::Slate;
}

ColorTheme ThemeAccentBridge::theme() { return g_theme; }

void ThemeAccentBridge::setTheme(ColorTheme theme)
{
    const bool changed = g_theme != theme;
    // Stored before the signal, so handlers that read the theme back get the new one.
    g_theme = theme;
    if (changed)
        Q_EMIT instance()->themeChanged();
}

ThemeAccentBridge *ThemeAccentBridge::instance()
{
    static ThemeAccentBridge *bridge = new ThemeAccentBridge;
    return bridge;
}

ThemeAccentBridge *ThemeAccentBridge::create(QQmlEngine *, QJSEngine *)
{
    QQmlEngine::setObjectOwnership(instance(), QQmlEngine::CppOwnership);
    return instance();
}
