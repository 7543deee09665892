#include "AssignmentRow.h"

#include "RecordJson.h"

#include <nlohmann/json.hpp>

std::optional<AssignmentRow> AssignmentRow::read(JsonReader &reader)
{
    AssignmentRow r;
    r.paneId = reader.requiredString("paneId");
    r.crewId = reader.optionalString("crewId");
    r.task = reader.requiredString("task");
    r.state = reader.requiredString("state");
    r.assignedAt = reader.requiredDouble("assignedAt");
    r.queuePos = reader.requiredInt("queuePos");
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
    nlohmann::json out = nlohmann::json::object();
    out["paneId"] = RecordJson::text(paneId);
    RecordJson::put(out, "crewId", crewId);
    out["task"] = RecordJson::text(task);
    out["state"] = RecordJson::text(state);
    out["assignedAt"] = assignedAt;
    out["queuePos"] = queuePos;
    return out;
}
