#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace PairQRLogic {

// The relay's answer to "pair-qr-init": the pairing token, when it expires
// ("yyyy-MM-dd HH:mm:ss" in UTC) and the text the QR code shows. All three
// are required strings; anything else fails the whole record.
struct Resp {
    QString token;
    QString expires_at;
    QString qr_payload;

    static std::optional<Resp> decode(const QByteArray &body, QString *error = nullptr);
    bool operator==(const Resp &) const = default;
};

} // namespace PairQRLogic
