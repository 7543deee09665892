/*
 * Reads and writes a candidate under the same snake_case keys, which must stay alike in both
 * methods for a written record to read back. Only the id is required, and without it read gives
 * nothing.
 */
#include "RelayMacRecoveryCandidate.h"

#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

std::optional<RelayMacRecoveryCandidate> RelayMacRecoveryCandidate::read(JsonReader &reader)
{
    RelayMacRecoveryCandidate c;
    c.id = reader.requiredInt("id");
    c.machineName = reader.optionalString("machine_name");
    c.lastSeenAt = reader.optionalString("last_seen_at");
    if (!reader.ok())
        return std::nullopt;
    return c;
}

nlohmann::json RelayMacRecoveryCandidate::toJson() const
{
    nlohmann::json j = {{"id", id}};
    if (machineName)
        j["machine_name"] = machineName->toStdString();
    if (lastSeenAt)
        j["last_seen_at"] = lastSeenAt->toStdString();
    return j;
}
