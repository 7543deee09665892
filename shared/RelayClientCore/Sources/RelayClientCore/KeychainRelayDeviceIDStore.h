#pragma once

#include "RelayDeviceIDStore.h"

// This device's id, kept in the keychain (service
// "com.quindarvel.vorlix.device-approval", account "device-id") and created on
// first use as a lower-case UUID. An isolated instance uses its own id file.
// When the keychain cannot keep a new id, the id is kept in the fallback file
// "relay-device-id" beside the account token (0600), so it stays the same.
class KeychainRelayDeviceIDStore final : public RelayDeviceIDStore {
public:
    static constexpr char service[] = "com.quindarvel.vorlix.device-approval";
    static constexpr char account[] = "device-id";

    QString deviceID() const override;

    static QString fallbackFilePath();
};
