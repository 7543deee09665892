#pragma once

#include "DroppedFileRejection.h"
#include "RelayPaneRemoteError.h"

#include <QList>
#include <QUrl>

#include <cstdint>
#include <optional>

// The rules of a file dropped, picked or pasted onto a pane: what one
// delivery holds, where a drop would go, the relay's upload limit, and the
// refusal shown when a delivery cannot go or the relay turns an upload down.
namespace DroppedFileRouting {

inline constexpr int64_t uploadLimitBytes = 3 * 1024 * 1024;

// What one delivery for a pane of another machine holds: one readable local
// image, one readable local file of another (or unknown) type, or a refusal.
struct Content {
    enum class Kind { Image, File, Rejected };
    Kind kind = Kind::Rejected;
    QUrl url;  // Image, File
    std::optional<DroppedFileRejection> rejection;  // Rejected

    static Content image(QUrl url) { return {Kind::Image, std::move(url), std::nullopt}; }
    static Content file(QUrl url) { return {Kind::File, std::move(url), std::nullopt}; }
    static Content rejected(DroppedFileRejection rejection) { return {Kind::Rejected, {}, std::move(rejection)}; }

    bool operator==(const Content &) const = default;
};

// Where a drop would go: a pane of this machine, a pane of another machine
// that can be reached, or a pane of another machine with no way to it.
enum class Destination { Local, Remote, Unavailable };

// local with neither a relay source nor another machine's daemon id, remote
// with both, unavailable with only one of them.
Destination destination(bool hasRemoteSource, bool hasRemoteDaemonId);

// The first failing test decides: exactly one URL, a file URL, something
// there, not a folder, a regular file (not a pipe, socket or device) that is
// readable, else unreadable; then its type: an image type gives image, any
// other or an unknown type gives file. Reads the file system; any thread.
Content classify(const QList<QUrl> &urls);

// tooLarge when the file is larger than the limit; none otherwise, also when
// its size cannot be read.
std::optional<DroppedFileRejection> uploadSizeRejection(const QUrl &fileURL);

// The refusal shown for a relay error of a file upload. A 413 is the upload
// limit whatever its text; a message naming a pane that is gone, not found or
// ended is paneGone; other refusals below 500 are deliveryFailed, the rest
// sendFailed.
DroppedFileRejection fileDeliveryRejection(const RelayPaneRemoteError &error);

} // namespace DroppedFileRouting
