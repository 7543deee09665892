/*
 * Converts a pane label between JSON and its struct; only paneId must be present, and the other
 * three fields may be missing.
 */
#include "PaneLabelRow.h"

#include "RecordJson.h"

#include <nlohmann/json.hpp>

std::optional<PaneLabelRow> PaneLabelRow::read(JsonReader &reader)
{
    PaneLabelRow r;
    r.paneId = reader.requiredString("paneId");
    r.role = reader.optionalString("role");
    r.customName = reader.optionalString("customName");
    r.topicTag = reader.optionalString("topicTag");
    // An absent optional field should not fail the read, but one of the wrong type does, as does a
    // missing paneId.
    if (!reader.ok())
        return std::nullopt;
    return r;
}

std::optional<PaneLabelRow> PaneLabelRow::fromJson(const nlohmann::json &value, QString *error)
{
    return RecordJson::readValue<PaneLabelRow>(value, error);
}

nlohmann::json PaneLabelRow::toJson() const
{
    nlohmann::json out = nlohmann::json::object();
    out["paneId"] = RecordJson::text(paneId);
    RecordJson::put(out, "role", role);
    RecordJson::put(out, "customName", customName);
    RecordJson::put(out, "topicTag", topicTag);
    return out;
}
