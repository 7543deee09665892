#pragma once

#include <QDateTime>
#include <QString>

// One pairing code the relay handed out: the token the status poll sends,
// the text the QR code shows, when it expires, and whether the phone has
// claimed it.
struct QRTokenSnapshot {
    QString token;
    QString qrPayload;
    QDateTime expiresAt;
    bool consumed = false;

    // Not claimed, and `now` strictly before its expiry.
    bool reusableAt(const QDateTime &now) const { return !consumed && now < expiresAt; }
    bool operator==(const QRTokenSnapshot &) const = default;
};
