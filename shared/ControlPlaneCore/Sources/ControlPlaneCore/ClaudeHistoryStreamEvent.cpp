/*
 * Converts one stream event to and from JSON. Type and pane id are required; batch, frame and
 * reason are optional.
 */
#include "ClaudeHistoryStreamEvent.h"

#include "RecordJson.h"

#include <nlohmann/json.hpp>

std::optional<ClaudeHistoryStreamEvent> ClaudeHistoryStreamEvent::read(JsonReader &reader)
{
    ClaudeHistoryStreamEvent r;
    r.type = reader.requiredString("type");
    r.paneId = reader.requiredString("paneId");
    // Which of the optional parts are present is not checked against type, so code that handles an
    // event has to test each optional before using it.
    r.batch = RecordJson::optionalRecord<ClaudeHistoryBatch>(reader, "batch");
    r.frame = RecordJson::optionalRecord<ClaudeHistoryLiveFrame>(reader, "frame");
    r.reason = reader.optionalString("reason");
    if (!reader.ok())
        return std::nullopt;
    return r;
}

std::optional<ClaudeHistoryStreamEvent> ClaudeHistoryStreamEvent::fromJson(const nlohmann::json &value, QString *error)
{
    return RecordJson::readValue<ClaudeHistoryStreamEvent>(value, error);
}

nlohmann::json ClaudeHistoryStreamEvent::toJson() const
{
    nlohmann::json out = nlohmann::json::object();
    out["type"] = RecordJson::text(type);
    out["paneId"] = RecordJson::text(paneId);
    // Absent parts leave no key in the output.
    if (batch)
        out["batch"] = batch->toJson();
    if (frame)
        out["frame"] = frame->toJson();
    RecordJson::put(out, "reason", reason);
    return out;
}
