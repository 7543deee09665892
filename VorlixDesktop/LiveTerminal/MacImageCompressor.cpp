/*
 * Shrinks an image to a bounded size, then encodes that one bitmap as JPEG at falling quality
 * until it fits the byte budget. The budget is a goal, not a guarantee: if even the lowest quality
 * overshoots, that result is still returned.
 */
#include "MacImageCompressor.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace MacImageCompressor {

std::optional<QImage> resizedBitmap(const QImage &image, double maxEdge)
{
    const double w = image.width();
    const double h = image.height();
    const double longer = std::max(w, h);
    if (image.isNull() || longer <= 0)
        return std::nullopt;
    // With a limit of 1280, 4000 by 2000 scales by 0.32 to 1280 by 640. At 4000 by 1 the short
    // side rounds to 0 and is raised to 1.
    const double scale = maxEdge < longer ? maxEdge / longer : 1.0;
    const int pixelWidth = std::max(static_cast<int>(std::round(w * scale)), 1);
    const int pixelHeight = std::max(static_cast<int>(std::round(h * scale)), 1);
    QImage bitmap(pixelWidth, pixelHeight, QImage::Format_RGBA8888);
    if (bitmap.isNull())
        return std::nullopt;
    bitmap.fill(Qt::transparent);
    QPainter painter(&bitmap);
    // Source mode copies pixels together with their alpha instead of blending them.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(0, 0, pixelWidth, pixelHeight), image, QRectF(0, 0, w, h));
    painter.end();
    return bitmap;
}

QByteArray encoded(const QImage &image, const char *format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    return writer.write(image) ? bytes : QByteArray();
}

std::optional<ImageAttachment> encode(const QImage &image, double maxEdge, int targetBytes)
{
    const auto bitmap = resizedBitmap(image, maxEdge);
    if (!bitmap)
        return std::nullopt;
    std::optional<QByteArray> latest;
    for (const int quality : jpegQualities) {
        const QByteArray bytes = encoded(*bitmap, "jpeg", quality);
        if (bytes.isEmpty())
            continue;
        latest = bytes;
        // The budget counts raw JPEG bytes; base64 adds a third, so 200000 bytes become 266668
        // characters.
        if (bytes.size() <= targetBytes)
            break;
    }
    if (!latest)
        return std::nullopt;
    return ImageAttachment{QString::fromLatin1(latest->toBase64()), QStringLiteral("jpg")};
}

} // namespace MacImageCompressor
