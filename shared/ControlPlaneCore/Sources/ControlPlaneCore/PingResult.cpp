/*
 * Converts a ping reply between JSON and its struct, with both fields required.
 */
#include "PingResult.h"

#include "RecordJson.h"

#include <nlohmann/json.hpp>

std::optional<PingResult> PingResult::read(JsonReader &reader)
{
    PingResult r;
    r.alive = reader.requiredBool("alive");
    r.ts = reader.requiredDouble("ts");
    // Without this check a missing field would pass as a real value in the returned record.
    if (!reader.ok())
        return std::nullopt;
    return r;
}

std::optional<PingResult> PingResult::fromJson(const nlohmann::json &value, QString *error)
{
    return RecordJson::readValue<PingResult>(value, error);
}

nlohmann::json PingResult::toJson() const
{
    nlohmann::json out = nlohmann::json::object();
    out["alive"] = alive;
    out["ts"] = ts;
    return out;
}
