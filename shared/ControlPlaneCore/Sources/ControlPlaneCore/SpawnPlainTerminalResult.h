#pragma once


#include <WireCore/JsonReader.h>

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// Reply of "spawn-plain-terminal".
struct SpawnPlainTerminalResult {
    bool ok = false;
    std::optional<QString> paneId;

    // Strict: a missing required field or any field of the wrong type fails.
    static std::optional<SpawnPlainTerminalResult> read(JsonReader &reader);
    static std::optional<SpawnPlainTerminalResult> fromJson(const nlohmann::json &value, QString *error = nullptr);
    nlohmann::json toJson() const;
    bool operator==(const SpawnPlainTerminalResult &) const = default;
};
