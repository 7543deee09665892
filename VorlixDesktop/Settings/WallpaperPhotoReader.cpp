/*
 * Turns a picked file into a bounded image in two stages: read() fetches the bytes under a size
 * limit, and decode() reads the picture's size first and scales while decoding. Failures are
 * logged and returned as none.
 */
#include "WallpaperPhotoReader.h"

#include "MacTerminalWallpaperStorage.h"

#include <Platform/OutsideFileReader.h>

#include <QBuffer>
#include <QImageReader>

#include <algorithm>

namespace WallpaperPhotoReader {

QSize decodedSize(QSize size, int maxDimension)
{
    // Small pictures are not enlarged, and an invalid size is handed back as it is.
    if (!size.isValid() || std::max(size.width(), size.height()) <= maxDimension)
        return size;
    // A very thin picture would round to nothing: 10000 x 2 at a limit of 1000 gives 1000 x 0,
    // raised to 1000 x 1.
    return size.scaled(maxDimension, maxDimension, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

std::optional<QImage> read(const QUrl &file, int maxDimension)
{
    if (!file.isLocalFile())
        return std::nullopt;
    // A pipe, socket or device could block the read or never end.
    const OutsideFileReader::Result read = OutsideFileReader::readNow(file.toLocalFile(), maxFileBytes);
    if (!read.ok()) {
        qCInfo(wallpaperLog, "picked photo not read: %s", qPrintable(read.describe()));
        return std::nullopt;
    }
    return decode(read.bytes, maxDimension);
}

std::optional<QImage> decode(const QByteArray &bytes, int maxDimension)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(allocationLimitMegabytes);
    reader.setAutoTransform(true);
    // This is the size before any rotation; the limit still holds afterwards because it is the
    // same for both sides.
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
