/*
 * Converts a cursor, a session id with an offset, to and from JSON; both keys are required.
 */
#include "ClaudeHistoryCursor.h"

#include "RecordJson.h"

#include <nlohmann/json.hpp>

std::optional<ClaudeHistoryCursor> ClaudeHistoryCursor::read(JsonReader &reader)
{
    ClaudeHistoryCursor r;
    r.sessionId = reader.requiredString("sessionId");
    r.offset = reader.requiredInt("offset");
    // The reader keeps the failure of an earlier field, so a half-filled cursor is never returned.
    if (!reader.ok())
        return std::nullopt;
    return r;
}

std::optional<ClaudeHistoryCursor> ClaudeHistoryCursor::fromJson(const nlohmann::json &value, QString *error)
{
    return RecordJson::readValue<ClaudeHistoryCursor>(value, error);
}

nlohmann::json ClaudeHistoryCursor::toJson() const
{
    nlohmann::json out = nlohmann::json::object();
    out["sessionId"] = RecordJson::text(sessionId);
    out["offset"] = offset;
    return out;
}
