/*
 * Converts a segment and its list of entries to and from JSON, each entry through its own type.
 * The session id stands here and again in the cursor of each entry, and nothing in this code
 * compares the two.
 */
#include "ClaudeHistorySegment.h"

#include "RecordJson.h"

#include <nlohmann/json.hpp>

std::optional<ClaudeHistorySegment> ClaudeHistorySegment::read(JsonReader &reader)
{
    ClaudeHistorySegment r;
    r.segmentId = reader.requiredString("segmentId");
    r.sessionId = reader.requiredString("sessionId");
    // Required here, unlike the boundary of a single entry.
    r.boundary = reader.requiredString("boundary");
    if (auto v = RecordJson::requiredList<ClaudeHistoryEntry>(reader, "entries"))
        r.entries = std::move(*v);
    if (!reader.ok())
        return std::nullopt;
    return r;
}

std::optional<ClaudeHistorySegment> ClaudeHistorySegment::fromJson(const nlohmann::json &value, QString *error)
{
    return RecordJson::readValue<ClaudeHistorySegment>(value, error);
}

nlohmann::json ClaudeHistorySegment::toJson() const
{
    nlohmann::json out = nlohmann::json::object();
    out["segmentId"] = RecordJson::text(segmentId);
    out["sessionId"] = RecordJson::text(sessionId);
    out["boundary"] = RecordJson::text(boundary);
    out["entries"] = RecordJson::records(entries);
    return out;
}
