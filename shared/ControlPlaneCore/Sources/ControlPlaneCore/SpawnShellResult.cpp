/*
 * Maps the "spawn-shell" reply to a record and back: fromJson goes through RecordJson::readValue,
 * which calls read.
 */
#include "SpawnShellResult.h"

#include "RecordJson.h"

#include <nlohmann/json.hpp>

std::optional<SpawnShellResult> SpawnShellResult::read(JsonReader &reader)
{
    SpawnShellResult r;
    r.ok = reader.requiredBool("ok");
    r.paneId = reader.optionalString("paneId");
    // Catches a missing ok and a paneId of the wrong type alike, after both reads.
    if (!reader.ok())
        return std::nullopt;
    return r;
}

std::optional<SpawnShellResult> SpawnShellResult::fromJson(const nlohmann::json &value, QString *error)
{
    return RecordJson::readValue<SpawnShellResult>(value, error);
}

nlohmann::json SpawnShellResult::toJson() const
{
    nlohmann::json out = nlohmann::json::object();
    out["ok"] = ok;
    // Without a paneId the key is left out.
    RecordJson::put(out, "paneId", paneId);
    return out;
}
