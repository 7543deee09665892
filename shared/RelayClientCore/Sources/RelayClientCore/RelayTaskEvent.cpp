/*
 * Reads one history entry from a JSON object and writes it back under the same keys. Only a
 * non-object fails; required texts fall back to empty ones, and actor and body stay absent. The id
 * in use is written out, so a derived one is kept when the entry is read again.
 */
#include "RelayTaskEvent.h"

#include <RelayClientCore/RelayTaskItem.h>

#include <nlohmann/json.hpp>

std::optional<RelayTaskEvent> readRelayTaskEvent(JsonReader &reader)
{
    const nlohmann::json &object = reader.object();
    if (!object.is_object())
        return std::nullopt;
    JsonReader lenient(object, JsonReader::Mode::Lenient);
    RelayTaskEvent e;
    auto id = lenient.optionalString("id");
    // The whole object feeds the derived id, so the same entry gets the same id at each fetch, and
    // two entries with identical content share one.
    e.id = id ? *id : relayDerivedRecordId(object);
    e.taskId = lenient.optionalString("taskId").value_or(QString());
    // An absent or unknown type becomes Note, and toJson then writes "note" rather than the text
    // that came in.
    e.type = relayTaskEventTypeLenient(lenient.optionalString("eventType").value_or(QString()));
    e.actor = lenient.optionalString("actor");
    e.body = lenient.optionalString("body");
    e.createdAt = lenient.optionalString("createdAt").value_or(QString());
    return e;
}

nlohmann::json RelayTaskEvent::toJson() const
{
    nlohmann::json o = {{"id", id.toStdString()},
                        {"taskId", taskId.toStdString()},
                        {"eventType", wireValue(type).toStdString()},
                        {"createdAt", createdAt.toStdString()}};
    if (actor)
        o["actor"] = actor->toStdString();
    if (body)
        o["body"] = body->toStdString();
    return o;
}
