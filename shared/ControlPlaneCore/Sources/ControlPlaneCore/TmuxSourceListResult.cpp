/*
 * Converts the tmux server list between JSON and its struct, leaving each candidate to the record
 * type's own conversion.
 */
#include "TmuxSourceListResult.h"

#include "RecordJson.h"

#include <nlohmann/json.hpp>

std::optional<TmuxSourceListResult> TmuxSourceListResult::read(JsonReader &reader)
{
    TmuxSourceListResult r;
    r.current = reader.requiredString("current");
    // A failed list leaves candidates empty only for a moment, since the reader check below then
    // rejects the whole reply.
    if (auto v = RecordJson::requiredList<TmuxSourceCandidatePayload>(reader, "candidates"))
        r.candidates = std::move(*v);
    if (!reader.ok())
        return std::nullopt;
    return r;
}

std::optional<TmuxSourceListResult> TmuxSourceListResult::fromJson(const nlohmann::json &value, QString *error)
{
    return RecordJson::readValue<TmuxSourceListResult>(value, error);
}

nlohmann::json TmuxSourceListResult::toJson() const
{
    nlohmann::json out = nlohmann::json::object();
    out["current"] = RecordJson::text(current);
    out["candidates"] = RecordJson::records(candidates);
    return out;
}
