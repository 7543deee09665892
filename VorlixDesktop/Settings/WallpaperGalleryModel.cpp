/*
 * Lists the built-in gallery pictures from the wallpaper storage's option list. The model hands
 * out an address for the thumbnail, not the picture, so decoding waits until a view asks the image
 * provider for it.
 */
#include "WallpaperGalleryModel.h"

#include "MacTerminalWallpaperStorage.h"
#include "WallpaperImageProvider.h"

#include <QUrl>

WallpaperGalleryModel::WallpaperGalleryModel(QObject *parent) : QAbstractListModel(parent) {}

int WallpaperGalleryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(MacTerminalWallpaperStorage::galleryOptions().size());
}

QVariant WallpaperGalleryModel::data(const QModelIndex &index, int role) const
{
    const auto &options = MacTerminalWallpaperStorage::galleryOptions();
    if (!index.isValid() || index.row() < 0 || index.row() >= options.size())
        return {};
    const MacTerminalWallpaperStorage::GalleryOption &option = options.at(index.row());
    switch (role) {
    case OptionIdRole:
        return option.id;
    case DisplayNameRole:
        return option.displayName;
    case ThumbnailRole:
        return QUrl(QStringLiteral("image://%1/gallery/%2")
                        .arg(QLatin1String(WallpaperImageProvider::providerId), option.id));
    default:
        return {};
    }
}

QHash<int, QByteArray> WallpaperGalleryModel::roleNames() const
{
    return {{OptionIdRole, "optionId"}, {DisplayNameRole, "displayName"}, {ThumbnailRole, "thumbnail"}};
}
