#pragma once

#include <RelayClientCore/RelayTaskStatus.h>
#include <WireCore/JsonReader.h>

#include <cstdint>

// The state of a parent task summed over its children. Never fails to read.
struct RelayTaskRollup {
    RelayTaskStatus status = RelayTaskStatus::New;
    int64_t done = 0;
    int64_t total = 0;

    bool operator==(const RelayTaskRollup &) const = default;

    nlohmann::json toJson() const;
};

RelayTaskRollup readRelayTaskRollup(const nlohmann::json &object);
