/*
 * Converts a history batch to and from JSON, with toJson() writing the same four keys that read()
 * requires. The snapshot and the live frames convert themselves through their own types.
 */
#include "ClaudeHistoryBatch.h"

#include "RecordJson.h"

#include <nlohmann/json.hpp>

std::optional<ClaudeHistoryBatch> ClaudeHistoryBatch::read(JsonReader &reader)
{
    ClaudeHistoryBatch r;
    r.mode = reader.requiredString("mode");
    r.width = reader.requiredInt("width");
    if (auto v = RecordJson::requiredRecord<ClaudeHistorySnapshot>(reader, "history"))
        r.history = std::move(*v);
    if (auto v = RecordJson::requiredList<ClaudeHistoryLiveFrame>(reader, "liveFrames"))
        r.liveFrames = std::move(*v);
    // One check covers every field: a record or list that failed above leaves its default in r,
    // which is then thrown away as a whole.
    if (!reader.ok())
        return std::nullopt;
    return r;
}

std::optional<ClaudeHistoryBatch> ClaudeHistoryBatch::fromJson(const nlohmann::json &value, QString *error)
{
    return RecordJson::readValue<ClaudeHistoryBatch>(value, error);
}

nlohmann::json ClaudeHistoryBatch::toJson() const
{
    nlohmann::json out = nlohmann::json::object();
    out["mode"] = RecordJson::text(mode);
    out["width"] = width;
    out["history"] = history.toJson();
    out["liveFrames"] = RecordJson::records(liveFrames);
    return out;
}
