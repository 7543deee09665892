#pragma once


#include <WireCore/JsonReader.h>

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// Reply of "send".
struct SendResult {
    bool ok = false;
    std::optional<QString> error;
    std::optional<QString> helpUrl;

    // Strict: a missing required field or any field of the wrong type fails.
    static std::optional<SendResult> read(JsonReader &reader);
    static std::optional<SendResult> fromJson(const nlohmann::json &value, QString *error = nullptr);
    nlohmann::json toJson() const;
    bool operator==(const SendResult &) const = default;
};
