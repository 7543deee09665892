#pragma once

#include "RelayUserTokenStore.h"

// The account token file ("relay-jwt-macos"); see RelayAuthTokenStore.
class FileRelayUserTokenStore final : public RelayUserTokenStore {
public:
    std::optional<QString> read() const override;
    void save(const QString &token) override;
    void clear() override;
};
