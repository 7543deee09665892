/*
 * Reads one plan item from a JsonReader, which collects failures so that a single check after all
 * fields rejects an incomplete item.
 */
#include "UninstallItem.h"

#include <WireCore/JsonReader.h>

std::optional<UninstallItem> UninstallItem::read(JsonReader &reader)
{
    UninstallItem item;
    item.key = reader.requiredString("key");
    item.target = reader.requiredString("target");
    item.locator = reader.requiredString("locator");
    item.title = reader.requiredString("title");
    item.reason = reader.optionalString("reason");
    if (!reader.ok())
        return std::nullopt;
    return item;
}
