/*
 * Reads all three keys before the single check, so a failed key discards the record instead of
 * passing off a default 0 or false as the relay's answer.
 */
#include "RelayTaskFeedMeta.h"

std::optional<RelayTaskFeedMeta> readRelayTaskFeedMeta(JsonReader &reader)
{
    RelayTaskFeedMeta m;
    m.total = reader.requiredInt("total");
    m.limit = reader.requiredInt("limit");
    m.truncated = reader.requiredBool("truncated");
    if (!reader.ok())
        return std::nullopt;
    return m;
}
