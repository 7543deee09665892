/*
 * Converts a laid-out history to and from JSON, going down through segments to entries. Width,
 * segments and the fallback flag are required, while the two cursors may each be missing on their
 * own.
 */
#include "ClaudeHistorySnapshot.h"

#include "RecordJson.h"

#include <nlohmann/json.hpp>

std::optional<ClaudeHistorySnapshot> ClaudeHistorySnapshot::read(JsonReader &reader)
{
    ClaudeHistorySnapshot r;
    r.width = reader.requiredInt("width");
    if (auto v = RecordJson::requiredList<ClaudeHistorySegment>(reader, "segments"))
        r.segments = std::move(*v);
    r.historyEnd = RecordJson::optionalRecord<ClaudeHistoryCursor>(reader, "historyEnd");
    r.liveStart = RecordJson::optionalRecord<ClaudeHistoryCursor>(reader, "liveStart");
    r.fallback = reader.requiredBool("fallback");
    if (!reader.ok())
        return std::nullopt;
    return r;
}

std::optional<ClaudeHistorySnapshot> ClaudeHistorySnapshot::fromJson(const nlohmann::json &value, QString *error)
{
    return RecordJson::readValue<ClaudeHistorySnapshot>(value, error);
}

nlohmann::json ClaudeHistorySnapshot::toJson() const
{
    nlohmann::json out = nlohmann::json::object();
    out["width"] = width;
    out["segments"] = RecordJson::records(segments);
    // An absent cursor leaves its key out instead of writing null, and read() takes the missing
    // key back as an empty optional, so the value survives a round trip.
    if (historyEnd)
        out["historyEnd"] = historyEnd->toJson();
    if (liveStart)
        out["liveStart"] = liveStart->toJson();
    out["fallback"] = fallback;
    return out;
}
