#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QUrl>

#include <optional>

// Reads a photo the user picked for the wallpaper: a local regular file of
// at most 64 MiB only (read through the outside-file reader), decoded
// straight to at most the wallpaper's size (formats that can, such as JPEG,
// never hold the full picture) under an allocation limit, so a gigapixel
// file costs a bounded amount of memory or is refused. Blocking: call it off
// the GUI thread.
namespace WallpaperPhotoReader {

// The most memory one decode may take.
inline constexpr int allocationLimitMegabytes = 256;
// The largest photo file read.
inline constexpr qint64 maxFileBytes = 64 * 1024 * 1024;

// The picture with its longer side at most `maxDimension`, or none when the
// address is not a local file or the file does not decode within the limits.
std::optional<QImage> read(const QUrl &file, int maxDimension);
// The same for a photo's bytes already read.
std::optional<QImage> decode(const QByteArray &bytes, int maxDimension);

// The size a picture of `size` is decoded at.
QSize decodedSize(QSize size, int maxDimension);

} // namespace WallpaperPhotoReader
