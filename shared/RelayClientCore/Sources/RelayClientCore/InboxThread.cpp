/*
 * Reads one thread record in a single pass and checks the strict reader once at the end, so one
 * bad strict field rejects the thread.
 */
#include "InboxThread.h"

std::optional<InboxThread> readInboxThread(JsonReader &reader)
{
    JsonReader lenient(reader.object(), JsonReader::Mode::Lenient);
    InboxThread t;
    t.agentSlug = reader.requiredString("agentSlug");
    t.agentDisplay = reader.requiredString("agentDisplay");
    t.agentColor = reader.optionalString("agentColor");
    t.lastPreview = reader.requiredString("lastPreview");
    t.lastAtMs = reader.requiredDouble("lastAtMs");
    t.unreadCount = reader.requiredInt("unreadCount");
    t.paneId = reader.optionalString("paneId");
    t.paneLabel = reader.optionalString("paneLabel");
    t.ended = reader.optionalBool("ended");
    t.endedAtMs = reader.optionalDouble("endedAtMs");
    // These two counts use the lenient reader, so a malformed one is left empty and the thread is
    // kept.
    t.waitingCount = lenient.optionalInt("waitingCount");
    t.decisionCount = lenient.optionalInt("decisionCount");
    if (!reader.ok())
        return std::nullopt;
    return t;
}
