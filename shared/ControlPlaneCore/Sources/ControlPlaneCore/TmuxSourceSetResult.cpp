/*
 * Converts the outcome of choosing a tmux server between JSON and its struct, keeping optional
 * fields apart from the required flag.
 */
#include "TmuxSourceSetResult.h"

#include "RecordJson.h"

#include <nlohmann/json.hpp>

std::optional<TmuxSourceSetResult> TmuxSourceSetResult::read(JsonReader &reader)
{
    TmuxSourceSetResult r;
    // A reply with ok false still reads as a valid record, so callers must test this field and not
    // just whether a record came back.
    r.ok = reader.requiredBool("ok");
    r.current = reader.optionalString("current");
    r.applied = reader.optionalString("applied");
    r.fellBack = reader.optionalBool("fellBack");
    r.error = reader.optionalString("error");
    if (!reader.ok())
        return std::nullopt;
    return r;
}

std::optional<TmuxSourceSetResult> TmuxSourceSetResult::fromJson(const nlohmann::json &value, QString *error)
{
    return RecordJson::readValue<TmuxSourceSetResult>(value, error);
}

nlohmann::json TmuxSourceSetResult::toJson() const
{
    nlohmann::json out = nlohmann::json::object();
    out["ok"] = ok;
    RecordJson::put(out, "current", current);
    RecordJson::put(out, "applied", applied);
    RecordJson::put(out, "fellBack", fellBack);
    RecordJson::put(out, "error", error);
    return out;
}
