#pragma once

#include "ClaudeHistoryCursor.h"

#include <WireCore/JsonReader.h>

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// One entry of the agent history.
struct ClaudeHistoryEntry {
    QString eventId;
    ClaudeHistoryCursor cursor;
    QString kind;
    QStringList lines;
    std::optional<QString> boundary;

    // Strict: a missing required field or any field of the wrong type fails.
    static std::optional<ClaudeHistoryEntry> read(JsonReader &reader);
    static std::optional<ClaudeHistoryEntry> fromJson(const nlohmann::json &value, QString *error = nullptr);
    nlohmann::json toJson() const;
    bool operator==(const ClaudeHistoryEntry &) const = default;
};
