/*
 * Keeps one process-wide wallpaper state for C++ and QML; every change goes through set(), which
 * normalises the pair and emits a single changed() for all three properties.
 */
#include "SharedWallpaper.h"

#include <QQmlEngine>

#include <cmath>

SharedWallpaper *SharedWallpaper::instance()
{
    static SharedWallpaper *wallpaper = new SharedWallpaper;
    return wallpaper;
}

SharedWallpaper *SharedWallpaper::create(QQmlEngine *, QJSEngine *)
{
    // C++ ownership keeps a QML engine from deleting the object that instance() goes on handing
    // out.
    QQmlEngine::setObjectOwnership(instance(), QQmlEngine::CppOwnership);
    return instance();
}

void SharedWallpaper::set(const QUrl &image, std::optional<double> luminance)
{
    if (luminance && !std::isfinite(*luminance))
        luminance.reset();
    // A luminance does not outlive its photo.
    if (image.isEmpty())
        luminance.reset();
    if (image == m_image && luminance == m_luminance)
        return;
    m_image = image;
    m_luminance = luminance;
    Q_EMIT changed();
}

void SharedWallpaper::setWallpaper(const QUrl &image, const QVariant &luminance)
{
    bool ok = false;
    const double value = luminance.toDouble(&ok);
    set(image, ok && luminance.isValid() && !luminance.isNull() ? std::optional<double>(value) : std::nullopt);
}

void SharedWallpaper::clear() { set({}, std::nullopt); }
