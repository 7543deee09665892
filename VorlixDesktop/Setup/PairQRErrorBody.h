#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace PairQRLogic {

// The body of a refused "pair-qr-init" (HTTP 429).
struct PairQRErrorBody {
    std::optional<QString> error;
    std::optional<int64_t> retry_after_seconds;

    static std::optional<PairQRErrorBody> decode(const QByteArray &body);
    // How long to wait: "retry_after_seconds", 30 when the body does not
    // decode or has none, never below 0.
    static int64_t retryAfterSeconds(const QByteArray &body);
    bool operator==(const PairQRErrorBody &) const = default;
};

} // namespace PairQRLogic
