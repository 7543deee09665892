#pragma once


#include <WireCore/JsonReader.h>

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// Reply of "spawn-shell".
struct SpawnShellResult {
    bool ok = false;
    std::optional<QString> paneId;

    // Strict: a missing required field or any field of the wrong type fails.
    static std::optional<SpawnShellResult> read(JsonReader &reader);
    static std::optional<SpawnShellResult> fromJson(const nlohmann::json &value, QString *error = nullptr);
    nlohmann::json toJson() const;
    bool operator==(const SpawnShellResult &) const = default;
};
