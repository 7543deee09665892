#pragma once

#include "DroppedFileRejection.h"
#include "RelayPaneRemoteError.h"

#include <QUrl>

#include <cstdint>
#include <optional>

// The rules of a file delivered to a pane of another machine: the relay's
// upload limit, and the refusal shown when the relay turns an upload down.
namespace DroppedFileRouting {

inline constexpr int64_t uploadLimitBytes = 3 * 1024 * 1024;

// tooLarge when the file is larger than the limit; none otherwise, also when
// its size cannot be read.
std::optional<DroppedFileRejection> uploadSizeRejection(const QUrl &fileURL);

// The refusal shown for a relay error of a file upload. A 413 is the upload
// limit whatever its text; a message naming a pane that is gone, not found or
// ended is paneGone; other refusals below 500 are deliveryFailed, the rest
// sendFailed.
DroppedFileRejection fileDeliveryRejection(const RelayPaneRemoteError &error);

} // namespace DroppedFileRouting
