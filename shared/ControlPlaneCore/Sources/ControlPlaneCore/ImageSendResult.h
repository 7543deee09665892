#pragma once


#include <WireCore/JsonReader.h>

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// Reply of "send-image" (and of the relay's image upload).
struct ImageSendResult {
    bool ok = false;
    std::optional<QString> error;
    std::optional<QStringList> paths;

    // Strict: a missing required field or any field of the wrong type fails.
    static std::optional<ImageSendResult> read(JsonReader &reader);
    static std::optional<ImageSendResult> fromJson(const nlohmann::json &value, QString *error = nullptr);
    nlohmann::json toJson() const;
    bool operator==(const ImageSendResult &) const = default;
};
