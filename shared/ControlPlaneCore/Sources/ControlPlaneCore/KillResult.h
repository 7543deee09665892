#pragma once


#include <WireCore/JsonReader.h>

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// Reply of "kill".
struct KillResult {
    std::optional<QString> killed;
    std::optional<QString> paneId;

    // Strict: a missing required field or any field of the wrong type fails.
    static std::optional<KillResult> read(JsonReader &reader);
    static std::optional<KillResult> fromJson(const nlohmann::json &value, QString *error = nullptr);
    nlohmann::json toJson() const;
    bool operator==(const KillResult &) const = default;
};
