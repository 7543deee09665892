/*
 * Reads the "message" object through a nested reader and hands any failure back to the caller's
 * reader.
 */
#include "InboxReplyResponse.h"

std::optional<InboxReplyResponse> readInboxReplyResponse(JsonReader &reader)
{
    const nlohmann::json *message = reader.requiredObject("message");
    if (!message)
        return std::nullopt;
    JsonReader child = reader.nested(*message, QStringLiteral("message"));
    auto m = readInboxMessage(child);
    if (!m || !child.ok()) {
        // If the child recorded no error, a generic text stands in.
        reader.fail(child.ok() ? QStringLiteral("message: invalid") : child.error());
        return std::nullopt;
    }
    return InboxReplyResponse{std::move(*m)};
}
