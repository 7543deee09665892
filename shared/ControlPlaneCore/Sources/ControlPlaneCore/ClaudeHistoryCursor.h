#pragma once


#include <WireCore/JsonReader.h>

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// A position in an agent's conversation history.
struct ClaudeHistoryCursor {
    QString sessionId;
    int64_t offset = 0;

    // Strict: a missing required field or any field of the wrong type fails.
    static std::optional<ClaudeHistoryCursor> read(JsonReader &reader);
    static std::optional<ClaudeHistoryCursor> fromJson(const nlohmann::json &value, QString *error = nullptr);
    nlohmann::json toJson() const;
    bool operator==(const ClaudeHistoryCursor &) const = default;
};
