/*
 * Converts a pane capture between JSON and its struct, with both strings required when reading and
 * both written back under the same keys.
 */
#include "PaneCapture.h"

#include "RecordJson.h"

#include <nlohmann/json.hpp>

std::optional<PaneCapture> PaneCapture::read(JsonReader &reader)
{
    PaneCapture r;
    r.paneId = reader.requiredString("paneId");
    r.content = reader.requiredString("content");
    // One check after both reads covers a failure in either.
    if (!reader.ok())
        return std::nullopt;
    return r;
}

std::optional<PaneCapture> PaneCapture::fromJson(const nlohmann::json &value, QString *error)
{
    return RecordJson::readValue<PaneCapture>(value, error);
}

nlohmann::json PaneCapture::toJson() const
{
    nlohmann::json out = nlohmann::json::object();
    out["paneId"] = RecordJson::text(paneId);
    out["content"] = RecordJson::text(content);
    return out;
}
