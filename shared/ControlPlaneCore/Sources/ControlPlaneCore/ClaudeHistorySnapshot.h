#pragma once

#include "ClaudeHistoryCursor.h"
#include "ClaudeHistorySegment.h"

#include <WireCore/JsonReader.h>

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// The agent history laid out for one width.
struct ClaudeHistorySnapshot {
    int64_t width = 0;
    std::vector<ClaudeHistorySegment> segments;
    std::optional<ClaudeHistoryCursor> historyEnd;
    std::optional<ClaudeHistoryCursor> liveStart;
    bool fallback = false;

    // Strict: a missing required field or any field of the wrong type fails.
    static std::optional<ClaudeHistorySnapshot> read(JsonReader &reader);
    static std::optional<ClaudeHistorySnapshot> fromJson(const nlohmann::json &value, QString *error = nullptr);
    nlohmann::json toJson() const;
    bool operator==(const ClaudeHistorySnapshot &) const = default;
};
