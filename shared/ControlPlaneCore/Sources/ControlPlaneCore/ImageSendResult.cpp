/*
 * Converts the reply between JSON and the struct, checking the reader once after the last field.
 */
#include "ImageSendResult.h"

#include "RecordJson.h"

#include <nlohmann/json.hpp>

std::optional<ImageSendResult> ImageSendResult::read(JsonReader &reader)
{
    ImageSendResult r;
    r.ok = reader.requiredBool("ok");
    r.error = reader.optionalString("error");
    r.paths = reader.optionalStringList("paths");
    if (!reader.ok())
        return std::nullopt;
    return r;
}

std::optional<ImageSendResult> ImageSendResult::fromJson(const nlohmann::json &value, QString *error)
{
    return RecordJson::readValue<ImageSendResult>(value, error);
}

nlohmann::json ImageSendResult::toJson() const
{
    nlohmann::json out = nlohmann::json::object();
    out["ok"] = ok;
    RecordJson::put(out, "error", error);
    // Absent and empty lists stay distinct: no list leaves the key out, an empty one is still
    // written.
    if (paths)
        out["paths"] = RecordJson::strings(*paths);
    return out;
}
