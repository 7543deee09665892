/*
 * Reads one tmux server record strictly from JSON and writes it back under the same three keys.
 */
#include "TmuxSourceCandidatePayload.h"

#include "RecordJson.h"

#include <nlohmann/json.hpp>

std::optional<TmuxSourceCandidatePayload> TmuxSourceCandidatePayload::read(JsonReader &reader)
{
    TmuxSourceCandidatePayload r;
    r.value = reader.requiredString("value");
    r.label = reader.requiredString("label");
    r.sessionCount = reader.requiredInt("sessionCount");
    // Errors gather in the reader, so one check after the last field covers them all, and a partly
    // filled record is not returned.
    if (!reader.ok())
        return std::nullopt;
    return r;
}

std::optional<TmuxSourceCandidatePayload> TmuxSourceCandidatePayload::fromJson(const nlohmann::json &value, QString *error)
{
    return RecordJson::readValue<TmuxSourceCandidatePayload>(value, error);
}

nlohmann::json TmuxSourceCandidatePayload::toJson() const
{
    nlohmann::json out = nlohmann::json::object();
    out["value"] = RecordJson::text(value);
    out["label"] = RecordJson::text(label);
    out["sessionCount"] = sessionCount;
    return out;
}
