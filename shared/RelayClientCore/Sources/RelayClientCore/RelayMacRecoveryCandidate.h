#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <cstdint>
#include <optional>

class JsonReader;

// A Mac of the account that this Mac may replace.
struct RelayMacRecoveryCandidate {
    int64_t id = 0;                        // "id"
    std::optional<QString> machineName;    // "machine_name"
    std::optional<QString> lastSeenAt;     // "last_seen_at", as sent

    static std::optional<RelayMacRecoveryCandidate> read(JsonReader &reader);
    // Absent fields are left out.
    nlohmann::json toJson() const;

    bool operator==(const RelayMacRecoveryCandidate &) const = default;
};
