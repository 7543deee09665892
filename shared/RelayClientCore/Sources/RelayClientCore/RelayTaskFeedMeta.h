#pragma once

#include <WireCore/JsonReader.h>

#include <cstdint>
#include <optional>

// What the relay says about the size of the task feed; all three keys required.
struct RelayTaskFeedMeta {
    int64_t total = 0;
    int64_t limit = 0;
    bool truncated = false;

    bool operator==(const RelayTaskFeedMeta &) const = default;
};

std::optional<RelayTaskFeedMeta> readRelayTaskFeedMeta(JsonReader &reader);
