#include "WallpaperPhotoReader.h"

#include "MacTerminalWallpaperStorage.h"

#include <QFileInfo>
#include <QImageReader>

#include <algorithm>

namespace WallpaperPhotoReader {

QSize decodedSize(QSize size, int maxDimension)
{
    if (!size.isValid() || std::max(size.width(), size.height()) <= maxDimension)
        return size;
    return size.scaled(maxDimension, maxDimension, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

std::optional<QImage> read(const QUrl &file, int maxDimension)
{
    if (!file.isLocalFile())
        return std::nullopt;
    const QString path = file.toLocalFile();
    // A pipe, socket or device could block the read or never end.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QImageReader reader(path);
    reader.setAllocationLimit(allocationLimitMegabytes);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid()) {
        qCInfo(wallpaperLog, "picked photo not readable: %s", qPrintable(reader.errorString()));
        return std::nullopt;
    }
    const QSize wanted = decodedSize(size, maxDimension);
    if (wanted != size)
        reader.setScaledSize(wanted);
    QImage image = reader.read();
    if (image.isNull()) {
        qCInfo(wallpaperLog, "picked photo not decoded: %s", qPrintable(reader.errorString()));
        return std::nullopt;
    }
    return image;
}

} // namespace WallpaperPhotoReader
