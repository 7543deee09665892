#pragma once


#include <WireCore/JsonReader.h>

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// Reply of "tmux-source-set".
struct TmuxSourceSetResult {
    bool ok = false;
    std::optional<QString> current;
    std::optional<QString> applied;
    std::optional<bool> fellBack;
    std::optional<QString> error;

    // Strict: a missing required field or any field of the wrong type fails.
    static std::optional<TmuxSourceSetResult> read(JsonReader &reader);
    static std::optional<TmuxSourceSetResult> fromJson(const nlohmann::json &value, QString *error = nullptr);
    nlohmann::json toJson() const;
    bool operator==(const TmuxSourceSetResult &) const = default;
};
