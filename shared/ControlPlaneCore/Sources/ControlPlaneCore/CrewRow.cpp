/*
 * Reads and writes a team row as a JSON object of six keys, named alike in both directions, so a
 * key renamed in read must be renamed in toJson too.
 */
#include "CrewRow.h"

#include "RecordJson.h"

#include <nlohmann/json.hpp>

std::optional<CrewRow> CrewRow::read(JsonReader &reader)
{
    CrewRow r;
    r.crewId = reader.requiredString("crewId");
    r.project = reader.requiredString("project");
    r.managerPaneId = reader.requiredString("managerPaneId");
    r.lifecycle = reader.requiredString("lifecycle");
    r.createdBy = reader.requiredString("createdBy");
    r.createdAt = reader.requiredDouble("createdAt");
    // Checked once after the six reads: a failure in any of them discards the whole row, not just
    // that field.
    if (!reader.ok())
        return std::nullopt;
    return r;
}

std::optional<CrewRow> CrewRow::fromJson(const nlohmann::json &value, QString *error)
{
    return RecordJson::readValue<CrewRow>(value, error);
}

nlohmann::json CrewRow::toJson() const
{
    nlohmann::json out = nlohmann::json::object();
    out["crewId"] = RecordJson::text(crewId);
    out["project"] = RecordJson::text(project);
    out["managerPaneId"] = RecordJson::text(managerPaneId);
    out["lifecycle"] = RecordJson::text(lifecycle);
    out["createdBy"] = RecordJson::text(createdBy);
    out["createdAt"] = createdAt;
    return out;
}
