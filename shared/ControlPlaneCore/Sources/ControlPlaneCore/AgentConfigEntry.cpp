/*
 * Converts one configured agent kind between its record and JSON, with fromJson handing the
 * parsing to read() through RecordJson.
 */
#include "AgentConfigEntry.h"

#include "RecordJson.h"

#include <nlohmann/json.hpp>

std::optional<AgentConfigEntry> AgentConfigEntry::read(JsonReader &reader)
{
    AgentConfigEntry r;
    r.id = reader.requiredString("id");
    r.displayName = reader.requiredString("displayName");
    // Checked once after both reads, so a half-filled record is not returned.
    if (!reader.ok())
        return std::nullopt;
    return r;
}

std::optional<AgentConfigEntry> AgentConfigEntry::fromJson(const nlohmann::json &value, QString *error)
{
    return RecordJson::readValue<AgentConfigEntry>(value, error);
}

nlohmann::json AgentConfigEntry::toJson() const
{
    nlohmann::json out = nlohmann::json::object();
    out["id"] = RecordJson::text(id);
    out["displayName"] = RecordJson::text(displayName);
    return out;
}
