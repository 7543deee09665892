/*
 * Checks a delivery before it goes to a pane and puts a failed one into words afterwards. classify
 * looks at the file itself, while uploadSizeRejection judges its size apart from that, so a file
 * classify accepts can still be too large. fileDeliveryRejection works from the relay's error
 * alone. The functions share no state, and an answer from the file system holds only for the
 * moment it was taken.
 */
#include "DroppedFileRouting.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

#include <algorithm>
#include <sys/stat.h>

namespace DroppedFileRouting {

Destination destination(bool hasRemoteSource, bool hasRemoteDaemonId)
{
    // Past this test both flags are equal, so one of them is enough to tell remote from local.
    if (hasRemoteSource != hasRemoteDaemonId)
        return Destination::Unavailable;
    return hasRemoteSource ? Destination::Remote : Destination::Local;
}

namespace {

bool isImageType(const QMimeType &type)
{
    if (!type.isValid())
        return false;
    if (type.name().startsWith(QLatin1String("image/")))
        return true;
    // Covers formats whose own name lies outside image/ but which inherit from an image type.
    const QStringList ancestors = type.allAncestors();
    return std::any_of(ancestors.begin(), ancestors.end(),
                       [](const QString &name) { return name.startsWith(QLatin1String("image/")); });
}

} // namespace

Content classify(const QList<QUrl> &urls)
{
    using Kind = DroppedFileRejection::Kind;
    if (urls.size() != 1)
        return Content::rejected(DroppedFileRejection::of(Kind::MultipleFiles));
    const QUrl &url = urls.first();
    if (!url.isLocalFile() || url.toLocalFile().isEmpty())
        return Content::rejected(DroppedFileRejection::of(Kind::NotLocalFile));
    // exists follows symbolic links, so a link whose target is missing counts as gone.
    const QFileInfo info(url.toLocalFile());
    if (!info.exists())
        return Content::rejected(DroppedFileRejection::of(Kind::FileGone));
    if (info.isDir())
        return Content::rejected(DroppedFileRejection::of(Kind::Folder));
    // A named pipe, a socket or a device is never read as a file: it could
    // hold the reader for ever or never end.
    struct stat item {};
    // stat follows links too, so a link to a pipe fails here. If the file vanished since the
    // exists test, stat fails and the result is Unreadable.
    const bool regular =
        ::stat(QFile::encodeName(info.absoluteFilePath()).constData(), &item) == 0 && S_ISREG(item.st_mode);
    if (!regular || !info.isReadable())
        return Content::rejected(DroppedFileRejection::of(Kind::Unreadable));
    const QMimeDatabase types;
    // Type detection may open the file to look at its content, so it has to come after the
    // regular-file test.
    if (isImageType(types.mimeTypeForFile(info)))
        return Content::image(url);
    return Content::file(url);
}

std::optional<DroppedFileRejection> uploadSizeRejection(const QUrl &fileURL)
{
    if (!fileURL.isLocalFile())
        return std::nullopt;
    const QFileInfo info(fileURL.toLocalFile());
    if (!info.exists())
        return std::nullopt;
    const int64_t size = info.size();
    // Exactly 3145728 bytes still pass; one byte more is refused.
    if (size > uploadLimitBytes)
        return DroppedFileRejection::tooLarge(size);
    return std::nullopt;
}

DroppedFileRejection fileDeliveryRejection(const RelayPaneRemoteError &error)
{
    using Kind = DroppedFileRejection::Kind;
    switch (error.kind()) {
    case RelayPaneRemoteError::Kind::DaemonUnavailable:
        return DroppedFileRejection::daemonUnavailable(error.message());
    case RelayPaneRemoteError::Kind::NotAuthenticated:
        return DroppedFileRejection::of(Kind::NotAuthenticated);
    case RelayPaneRemoteError::Kind::BadResponse:
        return DroppedFileRejection::of(Kind::BadResponse);
    case RelayPaneRemoteError::Kind::Http:
        // Only HTTP errors go on to the status and message tests below.
        break;
    }
    if (error.status() == 413)
        return DroppedFileRejection::of(Kind::ExceedsUploadLimit);
    const QString message = error.message().toLower();
    if (message.contains(QLatin1String("pane"))
        && (message.contains(QLatin1String("gone")) || message.contains(QLatin1String("not found"))
            || message.contains(QLatin1String("ended"))))
        return DroppedFileRejection::of(Kind::PaneGone);
    // A 404 whose text names no lost pane gives DeliveryFailed, a 502 gives SendFailed.
    return DroppedFileRejection::of(error.status() < 500 ? Kind::DeliveryFailed : Kind::SendFailed);
}

} // namespace DroppedFileRouting
