#pragma once


#include <WireCore/JsonReader.h>

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// Reply of the relay's file upload for another machine.
struct FileSendResult {
    bool ok = false;
    std::optional<QStringList> paths;

    // Strict: a missing required field or any field of the wrong type fails.
    static std::optional<FileSendResult> read(JsonReader &reader);
    static std::optional<FileSendResult> fromJson(const nlohmann::json &value, QString *error = nullptr);
    nlohmann::json toJson() const;
    bool operator==(const FileSendResult &) const = default;
};
