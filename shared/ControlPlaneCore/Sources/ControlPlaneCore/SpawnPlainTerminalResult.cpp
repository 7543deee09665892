/*
 * Maps the "spawn-plain-terminal" reply to a record and back: fromJson goes through
 * RecordJson::readValue, which calls read.
 */
#include "SpawnPlainTerminalResult.h"

#include "RecordJson.h"

#include <nlohmann/json.hpp>

std::optional<SpawnPlainTerminalResult> SpawnPlainTerminalResult::read(JsonReader &reader)
{
    SpawnPlainTerminalResult r;
    r.ok = reader.requiredBool("ok");
    r.paneId = reader.optionalString("paneId");
    // A paneId of the wrong type looks absent until this check, which turns it into a failure.
    if (!reader.ok())
        return std::nullopt;
    return r;
}

std::optional<SpawnPlainTerminalResult> SpawnPlainTerminalResult::fromJson(const nlohmann::json &value, QString *error)
{
    return RecordJson::readValue<SpawnPlainTerminalResult>(value, error);
}

nlohmann::json SpawnPlainTerminalResult::toJson() const
{
    nlohmann::json out = nlohmann::json::object();
    out["ok"] = ok;
    // Without a paneId the key is left out.
    RecordJson::put(out, "paneId", paneId);
    return out;
}
