/*
 * Picks the picture source by the prefix of the requested id; an unknown prefix or a failed
 * gallery load gives a null image.
 */
#include "WallpaperImageProvider.h"

#include "MacTerminalWallpaperStorage.h"
#include "WallpaperImageSlot.h"

WallpaperImageProvider::WallpaperImageProvider(std::shared_ptr<const WallpaperImageSlot> current)
    : QQuickImageProvider(QQuickImageProvider::Image, QQmlImageProviderBase::ForceAsynchronousImageLoading),
      m_current(std::move(current))
{
}

QImage WallpaperImageProvider::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    QImage image;
    if (id.startsWith(QLatin1String("current/"))) {
        // The part after the prefix is not read, so an old number also gets the present picture.
        image = m_current->image();
    } else if (id.startsWith(QLatin1String("gallery/"))) {
        // sizeof counts the closing zero, so 9 - 1 = 8 characters are skipped.
        const QString optionId = id.mid(int(sizeof("gallery/")) - 1);
        image = MacTerminalWallpaperStorage::loadGalleryImage(optionId, requestedSize).value_or(QImage());
    }
    if (size)
        *size = image.size();
    return image;
}
