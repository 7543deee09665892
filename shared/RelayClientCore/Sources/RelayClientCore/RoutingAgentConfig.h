#pragma once

#include <RelayClientCore/RoutingDifficulty.h>
#include <WireCore/JsonReader.h>

#include <cstdint>

// The routing rules of one agent kind. Every field falls back on its own.
struct RoutingAgentConfig {
    int64_t weight = 0;  // never negative after reading
    RoutingDifficulty maxDifficulty = RoutingDifficulty::Standard;
    bool enabled = false;

    bool operator==(const RoutingAgentConfig &) const = default;

    nlohmann::json toJson() const;
};

RoutingAgentConfig readRoutingAgentConfig(const nlohmann::json &object);
