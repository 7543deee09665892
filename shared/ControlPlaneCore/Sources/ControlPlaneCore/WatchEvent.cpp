/*
 * Turns one decoded watch line into a snapshot or an unknown event, moving a failure inside the
 * event object up to the envelope so the caller gets a single error text.
 */
#include "WatchEvent.h"

#include "RecordJson.h"

#include <WireCore/JsonReader.h>

#include <nlohmann/json.hpp>

std::optional<WatchEvent> WatchEvent::fromEventLine(const nlohmann::json &line, QString *error)
{
    JsonReader envelope(line);
    const nlohmann::json *event = envelope.requiredObject("event");
    std::optional<WatchEvent> result;
    if (event) {
        JsonReader payload = envelope.nested(*event, QStringLiteral("event"));
        const QString type = payload.requiredString("type");
        auto panes = RecordJson::optionalList<PaneEntry>(payload, "panes");
        if (payload.ok()) {
            // A "snapshot" whose panes list is absent still reads well, but becomes an unknown
            // event.
            if (type == QLatin1String("snapshot") && panes)
                result = WatchEvent::snapshot(std::move(*panes));
            else
                result = WatchEvent::unknown(type);
        } else {
            envelope.fail(payload.error());
        }
    }
    if (!result && error)
        *error = envelope.error();
    return result;
}
