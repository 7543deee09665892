/*
 * Converts the reply between JSON and the struct. Neither field is required, so an object with
 * none of them still reads as a record, while a field of the wrong type discards it.
 */
#include "KillResult.h"

#include "RecordJson.h"

#include <nlohmann/json.hpp>

std::optional<KillResult> KillResult::read(JsonReader &reader)
{
    KillResult r;
    r.killed = reader.optionalString("killed");
    r.paneId = reader.optionalString("paneId");
    if (!reader.ok())
        return std::nullopt;
    return r;
}

std::optional<KillResult> KillResult::fromJson(const nlohmann::json &value, QString *error)
{
    return RecordJson::readValue<KillResult>(value, error);
}

nlohmann::json KillResult::toJson() const
{
    nlohmann::json out = nlohmann::json::object();
    RecordJson::put(out, "killed", killed);
    RecordJson::put(out, "paneId", paneId);
    return out;
}
