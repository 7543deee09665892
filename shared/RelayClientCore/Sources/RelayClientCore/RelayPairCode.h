#pragma once

#include <QString>

// A short pairing code another device can type; the expiry is carried as sent.
struct RelayPairCode {
    QString code;
    QString expiresAt;

    // An 8-character code as "ABCD EFGH" (characters as the user sees them);
    // any other code unchanged.
    QString displayCode() const;

    bool operator==(const RelayPairCode &) const = default;
};
