#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

class ImageAttachmentController;
class QMimeData;

// What a paste or drop holds for a pane, and where it goes: images into the
// pane's pending images, text back to the caller, files to the caller's own
// file handling.
namespace PasteboardRouter {

struct Content {
    enum class Kind { Files, Image, Text, Empty };
    Kind kind = Kind::Empty;
    QList<QUrl> urls;  // Files: local files only
    QList<QImage> images;  // Image
    QString text;  // Text: at least one character, white space counts

    bool operator==(const Content &) const = default;
};

// First match wins: local files, then images, then text.
Content classify(const QMimeData *mime);
// Images are added to the controller (up to its limit; the rest are dropped);
// text comes back; files and nothing give none and change nothing.
std::optional<QString> route(const Content &content, ImageAttachmentController &controller);

} // namespace PasteboardRouter
