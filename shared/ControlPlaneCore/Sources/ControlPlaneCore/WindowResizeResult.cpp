/*
 * Converts the resize reply between JSON and a record, with fromJson handing a whole value to the
 * shared helper for this type.
 */
#include "WindowResizeResult.h"

#include "RecordJson.h"

#include <nlohmann/json.hpp>

std::optional<WindowResizeResult> WindowResizeResult::read(JsonReader &reader)
{
    WindowResizeResult r;
    r.ok = reader.requiredBool("ok");
    r.cols = reader.optionalInt("cols");
    r.rows = reader.optionalInt("rows");
    r.mode = reader.optionalString("mode");
    // The reader keeps any failure, so one check after four reads is enough, and a partly filled
    // record is dropped.
    if (!reader.ok())
        return std::nullopt;
    return r;
}

std::optional<WindowResizeResult> WindowResizeResult::fromJson(const nlohmann::json &value, QString *error)
{
    return RecordJson::readValue<WindowResizeResult>(value, error);
}

nlohmann::json WindowResizeResult::toJson() const
{
    nlohmann::json out = nlohmann::json::object();
    out["ok"] = ok;
    RecordJson::put(out, "cols", cols);
    RecordJson::put(out, "rows", rows);
    RecordJson::put(out, "mode", mode);
    return out;
}
