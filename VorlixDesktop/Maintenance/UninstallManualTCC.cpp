/*
 * Reads one manual grant from a JsonReader; all four fields are required, and a failure in the
 * reader discards the whole grant.
 */
#include "UninstallManualTCC.h"

#include <WireCore/JsonReader.h>

std::optional<UninstallManualTCC> UninstallManualTCC::read(JsonReader &reader)
{
    UninstallManualTCC grant;
    grant.id = reader.requiredString("id");
    grant.title = reader.requiredString("title");
    grant.detail = reader.requiredString("detail");
    grant.settingsURL = reader.requiredString("settingsURL");
    if (!reader.ok())
        return std::nullopt;
    return grant;
}
