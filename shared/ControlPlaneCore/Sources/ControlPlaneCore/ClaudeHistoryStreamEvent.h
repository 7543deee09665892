#pragma once

#include "ClaudeHistoryBatch.h"
#include "ClaudeHistoryLiveFrame.h"

#include <WireCore/JsonReader.h>

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// One event of the agent-history stream.
struct ClaudeHistoryStreamEvent {
    QString type;
    QString paneId;
    std::optional<ClaudeHistoryBatch> batch;
    std::optional<ClaudeHistoryLiveFrame> frame;
    std::optional<QString> reason;

    // Strict: a missing required field or any field of the wrong type fails.
    static std::optional<ClaudeHistoryStreamEvent> read(JsonReader &reader);
    static std::optional<ClaudeHistoryStreamEvent> fromJson(const nlohmann::json &value, QString *error = nullptr);
    nlohmann::json toJson() const;
    bool operator==(const ClaudeHistoryStreamEvent &) const = default;
};
