#pragma once

#include <cstdint>
#include <optional>

// Who a token belongs to.
struct RelayDaemonIdentity {
    int64_t userID = 0;
    std::optional<int64_t> daemonID;  // absent when the token is not a daemon's
    bool revoked = false;

    bool operator==(const RelayDaemonIdentity &) const = default;
};
