#pragma once

#include "ClaudeHistoryLiveFrame.h"
#include "ClaudeHistorySnapshot.h"

#include <WireCore/JsonReader.h>

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// A history snapshot with the live frames that follow it.
struct ClaudeHistoryBatch {
    QString mode;
    int64_t width = 0;
    ClaudeHistorySnapshot history;
    std::vector<ClaudeHistoryLiveFrame> liveFrames;

    // Strict: a missing required field or any field of the wrong type fails.
    static std::optional<ClaudeHistoryBatch> read(JsonReader &reader);
    static std::optional<ClaudeHistoryBatch> fromJson(const nlohmann::json &value, QString *error = nullptr);
    nlohmann::json toJson() const;
    bool operator==(const ClaudeHistoryBatch &) const = default;
};
