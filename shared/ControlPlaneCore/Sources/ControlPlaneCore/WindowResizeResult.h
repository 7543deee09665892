#pragma once


#include <WireCore/JsonReader.h>

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// Reply of "resize-window".
struct WindowResizeResult {
    bool ok = false;
    std::optional<int64_t> cols;
    std::optional<int64_t> rows;
    std::optional<QString> mode;

    // Strict: a missing required field or any field of the wrong type fails.
    static std::optional<WindowResizeResult> read(JsonReader &reader);
    static std::optional<WindowResizeResult> fromJson(const nlohmann::json &value, QString *error = nullptr);
    nlohmann::json toJson() const;
    bool operator==(const WindowResizeResult &) const = default;
};
