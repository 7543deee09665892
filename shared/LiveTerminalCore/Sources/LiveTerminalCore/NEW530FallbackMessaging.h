#pragma once

#include "LocalAttachUnavailableReason.h"

#include <QString>

#include <optional>

// The failure shown when this Mac's pane could not be attached locally and
// the relay fallback failed too: why the local attach failed, the relay's
// error, and what to do. Fixed English, as the peers' own texts are.
namespace NEW530FallbackMessaging {
QString ownMachineFallbackFailureMessage(const QString &original,
                                         const std::optional<LocalAttachUnavailableReason> &localReason);
}
