#include "DroppedFileRouting.h"

#include <QFileInfo>

namespace DroppedFileRouting {

std::optional<DroppedFileRejection> uploadSizeRejection(const QUrl &fileURL)
{
    if (!fileURL.isLocalFile())
        return std::nullopt;
    const QFileInfo info(fileURL.toLocalFile());
    if (!info.exists())
        return std::nullopt;
    const int64_t size = info.size();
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
        break;
    }
    if (error.status() == 413)
        return DroppedFileRejection::of(Kind::ExceedsUploadLimit);
    const QString message = error.message().toLower();
    if (message.contains(QLatin1String("pane"))
        && (message.contains(QLatin1String("gone")) || message.contains(QLatin1String("not found"))
            || message.contains(QLatin1String("ended"))))
        return DroppedFileRejection::of(Kind::PaneGone);
    return DroppedFileRejection::of(error.status() < 500 ? Kind::DeliveryFailed : Kind::SendFailed);
}

} // namespace DroppedFileRouting
