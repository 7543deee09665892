#pragma once


#include <WireCore/JsonReader.h>

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// Reply of "crew" with the action "disband".
struct CrewDisbandResult {
    QString type;
    bool ok = false;
    std::optional<QString> error;
    // How many teams of the project went, when the daemon says.
    std::optional<int64_t> removed;

    // Strict: a missing required field or any field of the wrong type fails.
    static std::optional<CrewDisbandResult> read(JsonReader &reader);
    static std::optional<CrewDisbandResult> fromJson(const nlohmann::json &value, QString *error = nullptr);
    nlohmann::json toJson() const;
    bool operator==(const CrewDisbandResult &) const = default;
};
