#pragma once

#include <QCoro/QCoroTask>

#include <QImage>
#include <QList>
#include <QUrl>

#include <cstdint>
#include <optional>

class QMimeData;

// Turns what a drop or paste carries into images: the image data itself, or
// each image file it points to (read on a worker thread). Items that give no
// image are skipped; order is kept.
namespace PastedImageLoader {

// Whether a drop area that takes images accepts this content: image data or
// file locations.
bool accepts(const QMimeData &mime);

// The largest image file read (a pasted or dropped picture is far smaller).
inline constexpr int64_t maxImageFileBytes = 64 * 1024 * 1024;

// The image of one file, read off the main thread; none when it is no
// readable image, not a regular file, or larger than maxImageFileBytes.
QCoro::Task<std::optional<QImage>> loadImage(QUrl fileUrl);
// The picture data when there is any, else the images of the local files in
// order, one at a time.
QCoro::Task<QList<QImage>> loadImages(QImage direct, QList<QUrl> urls);
// Copies what the caller needs out of `mime` (which may not outlive a drop).
QCoro::Task<QList<QImage>> loadImages(const QMimeData &mime);

} // namespace PastedImageLoader
