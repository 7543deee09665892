/*
 * Converts one live frame to and from JSON, so that it can stand in a list inside a batch or alone
 * in a stream event. It has the keys of a history entry and adds text and a sequence number, both
 * required.
 */
#include "ClaudeHistoryLiveFrame.h"

#include "RecordJson.h"

#include <nlohmann/json.hpp>

std::optional<ClaudeHistoryLiveFrame> ClaudeHistoryLiveFrame::read(JsonReader &reader)
{
    ClaudeHistoryLiveFrame r;
    r.eventId = reader.requiredString("eventId");
    if (auto v = RecordJson::requiredRecord<ClaudeHistoryCursor>(reader, "cursor"))
        r.cursor = std::move(*v);
    r.kind = reader.requiredString("kind");
    r.text = reader.requiredString("text");
    r.boundary = reader.optionalString("boundary");
    r.sequence = reader.requiredInt("sequence");
    if (auto v = RecordJson::requiredStringList(reader, "lines"))
        r.lines = std::move(*v);
    // Field failures gather in the reader and are tested once here, so a frame comes back whole or
    // not at all. A missing boundary is no failure.
    if (!reader.ok())
        return std::nullopt;
    return r;
}

std::optional<ClaudeHistoryLiveFrame> ClaudeHistoryLiveFrame::fromJson(const nlohmann::json &value, QString *error)
{
    return RecordJson::readValue<ClaudeHistoryLiveFrame>(value, error);
}

nlohmann::json ClaudeHistoryLiveFrame::toJson() const
{
    nlohmann::json out = nlohmann::json::object();
    out["eventId"] = RecordJson::text(eventId);
    out["cursor"] = cursor.toJson();
    out["kind"] = RecordJson::text(kind);
    out["text"] = RecordJson::text(text);
    RecordJson::put(out, "boundary", boundary);
    out["sequence"] = sequence;
    out["lines"] = RecordJson::strings(lines);
    return out;
}
