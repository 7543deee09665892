#pragma once

#include "ClaudeHistoryEntry.h"

#include <WireCore/JsonReader.h>

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// A run of history entries under one session.
struct ClaudeHistorySegment {
    QString segmentId;
    QString sessionId;
    QString boundary;
    std::vector<ClaudeHistoryEntry> entries;

    // Strict: a missing required field or any field of the wrong type fails.
    static std::optional<ClaudeHistorySegment> read(JsonReader &reader);
    static std::optional<ClaudeHistorySegment> fromJson(const nlohmann::json &value, QString *error = nullptr);
    nlohmann::json toJson() const;
    bool operator==(const ClaudeHistorySegment &) const = default;
};
