/*
 * Converts a pane's task assignment between its record and JSON. fromJson goes through RecordJson
 * to read(), which takes the fields in key order, while toJson builds the object afresh.
 */
#include "AssignmentRow.h"

#include "RecordJson.h"

#include <nlohmann/json.hpp>

std::optional<AssignmentRow> AssignmentRow::read(JsonReader &reader)
{
    AssignmentRow r;
    // In key order: the reads walk the object's members once.
    r.assignedAt = reader.requiredDouble("assignedAt");
    r.crewId = reader.optionalString("crewId");
    r.paneId = reader.requiredString("paneId");
    r.queuePos = reader.requiredInt("queuePos");
    r.state = reader.requiredString("state");
    r.task = reader.requiredString("task");
    if (!reader.ok())
        return std::nullopt;
    return r;
}

std::optional<AssignmentRow> AssignmentRow::fromJson(const nlohmann::json &value, QString *error)
{
    return RecordJson::readValue<AssignmentRow>(value, error);
}

nlohmann::json AssignmentRow::toJson() const
{
    // The order of these assignments does not matter: a nlohmann::json object keeps its members
    // sorted by key, so "assignedAt" still comes first.
    nlohmann::json out = nlohmann::json::object();
    out["paneId"] = RecordJson::text(paneId);
    RecordJson::put(out, "crewId", crewId);
    out["task"] = RecordJson::text(task);
    out["state"] = RecordJson::text(state);
    out["assignedAt"] = assignedAt;
    out["queuePos"] = queuePos;
    return out;
}
