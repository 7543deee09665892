/*
 * Converts the reply between JSON and the struct. Fields are read in turn and the reader is asked
 * once at the end, so one bad field discards the whole record.
 */
#include "FileSendResult.h"

#include "RecordJson.h"

#include <nlohmann/json.hpp>

std::optional<FileSendResult> FileSendResult::read(JsonReader &reader)
{
    FileSendResult r;
    r.ok = reader.requiredBool("ok");
    r.paths = reader.optionalStringList("paths");
    if (!reader.ok())
        return std::nullopt;
    return r;
}

std::optional<FileSendResult> FileSendResult::fromJson(const nlohmann::json &value, QString *error)
{
    return RecordJson::readValue<FileSendResult>(value, error);
}

nlohmann::json FileSendResult::toJson() const
{
    nlohmann::json out = nlohmann::json::object();
    out["ok"] = ok;
    if (paths)
        out["paths"] = RecordJson::strings(*paths);
    return out;
}
