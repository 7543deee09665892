#pragma once

#include "RelayDeviceIDStore.h"

// This device's id: the keychain item (service
// "com.quindarvel.vorlix.device-approval", account "device-id"), created on
// first use as a lower-case UUID, and kept as well in the file
// "relay-device-id" beside the account token (0600). Once kept there it is
// the id, whatever the keychain answers later. Without a kept id, a keychain
// that is locked or does not answer yields none: a new id is only made when
// the keychain says it holds none. An isolated instance uses its own id file.
class KeychainRelayDeviceIDStore final : public RelayDeviceIDStore {
public:
    static constexpr char service[] = "com.quindarvel.vorlix.device-approval";
    static constexpr char account[] = "device-id";

    std::optional<QString> deviceID() const override;

    static QString fallbackFilePath();
};
