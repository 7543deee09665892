/*
 * Collects the images of a drop or paste as a coroutine result. The payload is first reduced to
 * one direct image and a list of URLs; a direct image ends the work at once, otherwise the URLs
 * are loaded one after the other. Files are read and decoded on a pool thread.
 */
#include "PastedImageLoader.h"

#include "PasteboardRouter.h"

#include <Platform/OutsideFileReader.h>

#include <QBuffer>
#include <QImageReader>
#include <QMimeData>
#include <QtConcurrent>

#include <QCoroFuture>

namespace PastedImageLoader {

bool accepts(const QMimeData &mime)
{
    // Any URL passes here, also one that is not a local file; loadImage gives nothing for those
    // later.
    if (mime.hasImage() || mime.hasUrls())
        return true;
    const QStringList formats = mime.formats();
    return std::any_of(formats.begin(), formats.end(),
                       [](const QString &format) { return format.startsWith(QLatin1String("image/")); });
}

QCoro::Task<std::optional<QImage>> loadImage(QUrl fileUrl)
{
    if (!fileUrl.isLocalFile())
        co_return std::nullopt;
    const QString path = fileUrl.toLocalFile();
    // A regular file of a bounded size only, read and decoded off the main thread.
    const QImage image = co_await QtConcurrent::run([path] {
        const OutsideFileReader::Result read = OutsideFileReader::readNow(path, maxImageFileBytes);
        if (!read.ok())
            return QImage();
        QBuffer buffer;
        buffer.setData(read.bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // Applies the orientation stored in the file, which the reader ignores by default.
        reader.setAutoTransform(true);
        return reader.read();
    });
    if (image.isNull())
        co_return std::nullopt;
    co_return image;
}

QCoro::Task<QList<QImage>> loadImages(QImage direct, QList<QUrl> urls)
{
    if (!direct.isNull())
        co_return QList<QImage>{direct};
    QList<QImage> images;
    for (const QUrl &url : urls)
        if (auto image = co_await loadImage(url))
            images.append(*image);
    co_return images;
}

QCoro::Task<QList<QImage>> loadImages(const QMimeData &mime)
{
    const PasteboardRouter::Content content = PasteboardRouter::classify(&mime);
    QImage direct;
    if (content.kind == PasteboardRouter::Content::Kind::Image)
        direct = content.images.first();
    // This overload is no coroutine: the image and URLs are passed on by value, so the task does
    // not refer to `mime`.
    return loadImages(direct, mime.hasUrls() ? mime.urls() : QList<QUrl>{});
}

} // namespace PastedImageLoader
