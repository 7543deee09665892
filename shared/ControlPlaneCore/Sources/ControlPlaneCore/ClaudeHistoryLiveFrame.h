#pragma once

#include "ClaudeHistoryCursor.h"

#include <WireCore/JsonReader.h>

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// One live frame after the history.
struct ClaudeHistoryLiveFrame {
    QString eventId;
    ClaudeHistoryCursor cursor;
    QString kind;
    QString text;
    std::optional<QString> boundary;
    int64_t sequence = 0;
    QStringList lines;

    // Strict: a missing required field or any field of the wrong type fails.
    static std::optional<ClaudeHistoryLiveFrame> read(JsonReader &reader);
    static std::optional<ClaudeHistoryLiveFrame> fromJson(const nlohmann::json &value, QString *error = nullptr);
    nlohmann::json toJson() const;
    bool operator==(const ClaudeHistoryLiveFrame &) const = default;
};
