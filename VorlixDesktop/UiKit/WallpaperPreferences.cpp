/*
 * Reads and writes the wallpaper settings in the user defaults without keeping copies. Each getter
 * goes back to the store, so emitting changed() is enough to make bindings pick up new values, and
 * the dim amounts are derived from the transparencies on each read.
 */
#include "WallpaperPreferences.h"

#include "VovevPalette.h"
#include "WallpaperSurfaceTokens.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>

#include <QQmlEngine>

#include <cmath>

WallpaperPreferences::WallpaperPreferences(UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_defaults(defaults)
{
}

WallpaperPreferences *WallpaperPreferences::shared()
{
    static WallpaperPreferences *prefs = new WallpaperPreferences(DesktopIsolation::defaults());
    return prefs;
}

WallpaperPreferences *WallpaperPreferences::create(QQmlEngine *, QJSEngine *)
{
    // The QML engine would otherwise take ownership of the singleton and delete it with itself,
    // although C++ callers of shared() still hold the same object.
    QQmlEngine::setObjectOwnership(shared(), QQmlEngine::CppOwnership);
    return shared();
}

double WallpaperPreferences::number(const QString &key, double fallback) const
{
    const QVariant stored = m_defaults.value(key);
    // A missing, null, non-numeric or non-finite entry gives the fallback. The range is not
    // limited here: a stored 1.5 comes back as 1.5.
    if (!stored.isValid() || stored.isNull())
        return fallback;
    bool ok = false;
    const double value = stored.toDouble(&ok);
    return ok && std::isfinite(value) ? value : fallback;
}

double WallpaperPreferences::transparency() const { return number(transparencyKey, 0.7); }

bool WallpaperPreferences::setTransparency(double value)
{
    if (!std::isfinite(value))
        return false;
    const bool ok = m_defaults.setValue(transparencyKey, value);
    // Emitted after the write, so that bindings re-reading the store see the new value, and also
    // when the write reports failure.
    Q_EMIT changed();
    return ok;
}

double WallpaperPreferences::blurRadius() const { return number(blurRadiusKey, 24.0); }

bool WallpaperPreferences::setBlurRadius(double value)
{
    if (!std::isfinite(value))
        return false;
    const bool ok = m_defaults.setValue(blurRadiusKey, value);
    Q_EMIT changed();
    return ok;
}

double WallpaperPreferences::terminalCanvasScrimOpacity() const
{
    return VovevPalette::terminalCanvasScrimOpacity(m_defaults);
}

double WallpaperPreferences::dimAmount() const { return WallpaperSurfaceTokens::dimAmount(transparency()); }

double WallpaperPreferences::terminalTransparency() const { return number(terminalTransparencyKey, 0.7); }

double WallpaperPreferences::terminalDimAmount() const
{
    return WallpaperSurfaceTokens::dimAmount(terminalTransparency());
}
