#pragma once


#include <WireCore/JsonReader.h>

#include <nlohmann/json_fwd.hpp>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

// One agent kind the daemon is configured for.
struct AgentConfigEntry {
    QString id;
    QString displayName;

    // Strict: a missing required field or any field of the wrong type fails.
    static std::optional<AgentConfigEntry> read(JsonReader &reader);
    static std::optional<AgentConfigEntry> fromJson(const nlohmann::json &value, QString *error = nullptr);
    nlohmann::json toJson() const;
    bool operator==(const AgentConfigEntry &) const = default;
};
