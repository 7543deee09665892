/*
 * Encodes text with libqrencode and paints the resulting grid of modules into an RGB image, giving
 * none when the text is empty or when encoding or image allocation fails.
 */
#include "QRCodeImage.h"

#include <qrencode.h>

#include <memory>

namespace QRCodeImage {

std::optional<QImage> makeQRCode(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    if (bytes.isEmpty())
        return std::nullopt;
    // Version 0 lets the library pick the smallest symbol that fits. Text too long for a QR code
    // gives null, and the deleter frees the code on every return path.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char *>(bytes.constData()), 0, QR_ECLEVEL_M),
        &QRcode_free);
    if (!code || code->width <= 0)
        return std::nullopt;
    const int width = code->width;
    QImage image(width * moduleScale, width * moduleScale, QImage::Format_RGB32);
    if (image.isNull())
        return std::nullopt;
    // A new QImage has uninitialised pixels, and the loop below writes only the dark modules.
    image.fill(Qt::white);
    const QRgb black = qRgb(0, 0, 0);
    for (int y = 0; y < width; ++y) {
        for (int x = 0; x < width; ++x) {
            // Only the lowest bit of each byte tells dark from light.
            if ((code->data[y * width + x] & 1) == 0)
                continue;
            for (int dy = 0; dy < moduleScale; ++dy) {
                auto *line = reinterpret_cast<QRgb *>(image.scanLine(y * moduleScale + dy));
                std::fill(line + x * moduleScale, line + (x + 1) * moduleScale, black);
            }
        }
    }
    return image;
}

} // namespace QRCodeImage
