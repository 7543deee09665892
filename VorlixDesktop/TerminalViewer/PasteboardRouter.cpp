/*
 * Sorts a clipboard or drop payload into a single kind, then acts on that kind in a separate step.
 * Classifying only reads the payload and returns a plain value, so a caller can look at the kind
 * before it commits to anything. Routing takes that value and changes nothing but the image
 * controller.
 */
#include "PasteboardRouter.h"

#include "ImageAttachmentController.h"

#include <QMimeData>

namespace PasteboardRouter {

namespace {

// Encoded image data in the paste, in the order of its formats.
QList<QImage> imagesOf(const QMimeData &mime)
{
    QList<QImage> images;
    // A ready-made image is taken alone; when it is null, the encoded formats below are tried.
    if (mime.hasImage()) {
        const QImage image = qvariant_cast<QImage>(mime.imageData());
        if (!image.isNull()) {
            images.append(image);
            return images;
        }
    }
    for (const QString &format : mime.formats()) {
        if (!format.startsWith(QLatin1String("image/")))
            continue;
        const QImage image = QImage::fromData(mime.data(format));
        if (!image.isNull()) {
            images.append(image);
            break;  // one picture in several encodings is one image
        }
    }
    return images;
}

} // namespace

Content classify(const QMimeData *mime)
{
    Content content;
    if (!mime)
        return content;
    const QList<QUrl> urls = mime->hasUrls() ? mime->urls() : QList<QUrl>{};
    // One URL that is not local keeps the whole list from counting as files, and the payload is
    // then tried as image and text. The emptiness test is needed because all_of is true for an
    // empty list.
    if (!urls.isEmpty() && std::all_of(urls.begin(), urls.end(), [](const QUrl &url) { return url.isLocalFile(); })) {
        content.kind = Content::Kind::Files;
        content.urls = urls;
        return content;
    }
    if (const QList<QImage> images = imagesOf(*mime); !images.isEmpty()) {
        content.kind = Content::Kind::Image;
        content.images = images;
        return content;
    }
    if (mime->hasText() && !mime->text().isEmpty()) {
        content.kind = Content::Kind::Text;
        content.text = mime->text();
    }
    return content;
}

std::optional<QString> route(const Content &content, ImageAttachmentController &controller)
{
    switch (content.kind) {
    case Content::Kind::Image:
        for (const QImage &image : content.images)
            controller.addImage(image);
        return std::nullopt;
    case Content::Kind::Text:
        return content.text;
    case Content::Kind::Files:
    case Content::Kind::Empty:
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace PasteboardRouter
