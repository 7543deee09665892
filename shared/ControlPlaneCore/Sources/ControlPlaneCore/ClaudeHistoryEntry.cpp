/*
 * Converts one history entry to and from JSON. read() fills the fields in turn from a shared
 * reader, and fromJson() wraps it for a standalone value. The nested cursor goes through its own
 * type.
 */
#include "ClaudeHistoryEntry.h"

#include "RecordJson.h"

#include <nlohmann/json.hpp>

std::optional<ClaudeHistoryEntry> ClaudeHistoryEntry::read(JsonReader &reader)
{
    ClaudeHistoryEntry r;
    r.eventId = reader.requiredString("eventId");
    if (auto v = RecordJson::requiredRecord<ClaudeHistoryCursor>(reader, "cursor"))
        r.cursor = std::move(*v);
    r.kind = reader.requiredString("kind");
    if (auto v = RecordJson::requiredStringList(reader, "lines"))
        r.lines = std::move(*v);
    // The one field that may be missing; its absence leaves the optional empty and does not fail
    // the entry.
    r.boundary = reader.optionalString("boundary");
    if (!reader.ok())
        return std::nullopt;
    return r;
}

std::optional<ClaudeHistoryEntry> ClaudeHistoryEntry::fromJson(const nlohmann::json &value, QString *error)
{
    return RecordJson::readValue<ClaudeHistoryEntry>(value, error);
}

nlohmann::json ClaudeHistoryEntry::toJson() const
{
    nlohmann::json out = nlohmann::json::object();
    out["eventId"] = RecordJson::text(eventId);
    out["cursor"] = cursor.toJson();
    out["kind"] = RecordJson::text(kind);
    out["lines"] = RecordJson::strings(lines);
    RecordJson::put(out, "boundary", boundary);
    return out;
}
