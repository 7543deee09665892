#pragma once

#include <QString>

// The registration token of this Mac; the expiry is carried as sent.
struct RelayPairInit {
    QString token;
    QString expiresAt;

    bool operator==(const RelayPairInit &) const = default;
};
