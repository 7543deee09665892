#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace PairQRLogic {

// The relay's answer to "pair-qr-status": whether the phone claimed the
// token, and the daemon token it left for this computer.
struct QrStatusResp {
    bool claimed = false;
    std::optional<QString> daemon_token;

    static std::optional<QrStatusResp> decode(const QByteArray &body, QString *error = nullptr);
    bool operator==(const QrStatusResp &) const = default;
};

} // namespace PairQRLogic
