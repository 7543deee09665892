#pragma once

#include <ControlPlaneCore/ImageAttachment.h>

#include <QByteArray>
#include <QImage>

#include <optional>

// Downscales an image and encodes it as JPEG under a byte budget, for sending
// to a pane. Safe on any thread.
namespace MacImageCompressor {

// The factors tried in order; the first encoding within the budget wins, else
// the last one that encoded.
inline constexpr int jpegQualities[] = {55, 40, 30, 20};
inline constexpr double standardMaxEdge = 1280.0;
inline constexpr int standardTargetBytes = 200000;

// The image drawn into an RGBA bitmap whose longer side is at most `maxEdge`
// (never enlarged, each side at least 1 pixel); none for an empty image.
std::optional<QImage> resizedBitmap(const QImage &image, double maxEdge);

// The image in `format` ("png", "jpeg", "tiff"; `quality` -1 for the
// format's default); empty when it cannot be written.
QByteArray encoded(const QImage &image, const char *format, int quality = -1);

// The JPEG in standard base64 with "jpg"; none when the image has no size or
// no encoding succeeds.
std::optional<ImageAttachment> encode(const QImage &image, double maxEdge = standardMaxEdge,
                                      int targetBytes = standardTargetBytes);

} // namespace MacImageCompressor
