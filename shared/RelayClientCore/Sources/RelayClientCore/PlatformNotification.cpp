/*
 * Reads a notification in which only the id can cause failure, then tries its payload object in
 * two independent ways.
 */
#include "PlatformNotification.h"

#include <nlohmann/json.hpp>

std::optional<PlatformNotification> readPlatformNotification(JsonReader &reader)
{
    const nlohmann::json &object = reader.object();
    JsonReader lenient(object, JsonReader::Mode::Lenient);
    PlatformNotification n;
    n.id = reader.requiredString("id");
    // Checked right after the id, since all later fields fall back to defaults.
    if (!reader.ok())
        return std::nullopt;
    n.title = lenient.optionalString("title").value_or(QString());
    n.body = lenient.optionalString("body").value_or(QString());
    n.kind = lenient.optionalString("kind").value_or(QStringLiteral("info"));
    n.createdAtMs = lenient.optionalInt("createdAtMs").value_or(0);
    n.read = lenient.optionalBool("read").value_or(false);
    if (auto it = object.find("payload"); it != object.end() && it->is_object()) {
        // Each attempt has its own reader, so a payload that is no file can still name a pane, and
        // the reverse.
        JsonReader file(*it);
        auto payload = readFileNotificationPayload(file);
        if (payload && file.ok())
            n.file = std::move(payload);
        JsonReader pane(*it);
        auto paneId = pane.optionalString("paneId");
        auto paneLabel = pane.optionalString("paneLabel");
        // The two pane fields are kept together or not at all: an error on either drops both.
        if (pane.ok()) {
            n.paneId = paneId;
            n.paneLabel = paneLabel;
        }
    }
    return n;
}
