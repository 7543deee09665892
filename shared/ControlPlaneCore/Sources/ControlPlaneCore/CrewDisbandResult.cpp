/*
 * Converts the disband reply between JSON and its struct, with the same key names in read and
 * toJson; fromJson hands the parsing to RecordJson::readValue.
 */
#include "CrewDisbandResult.h"

#include "RecordJson.h"

#include <nlohmann/json.hpp>

std::optional<CrewDisbandResult> CrewDisbandResult::read(JsonReader &reader)
{
    CrewDisbandResult r;
    r.type = reader.requiredString("type");
    r.ok = reader.requiredBool("ok");
    r.error = reader.optionalString("error");
    r.removed = reader.optionalInt("removed", 0);
    if (!reader.ok())
        return std::nullopt;
    return r;
}

std::optional<CrewDisbandResult> CrewDisbandResult::fromJson(const nlohmann::json &value, QString *error)
{
    return RecordJson::readValue<CrewDisbandResult>(value, error);
}

nlohmann::json CrewDisbandResult::toJson() const
{
    nlohmann::json out = nlohmann::json::object();
    out["type"] = RecordJson::text(type);
    out["ok"] = ok;
    RecordJson::put(out, "error", error);
    // An absent count leaves the key out, so a count of 0 stays distinct from none given.
    if (removed)
        out["removed"] = *removed;
    return out;
}
