#pragma once


#include <WireCore/JsonReader.h>

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// Reply of "ping".
struct PingResult {
    bool alive = false;
    double ts = 0;

    // Strict: a missing required field or any field of the wrong type fails.
    static std::optional<PingResult> read(JsonReader &reader);
    static std::optional<PingResult> fromJson(const nlohmann::json &value, QString *error = nullptr);
    nlohmann::json toJson() const;
    bool operator==(const PingResult &) const = default;
};
