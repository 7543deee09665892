/*
 * Reads all four fields before checking the reader once, so a failure it noted in any gives
 * nullopt.
 */
#include "CrewCreateResult.h"

std::optional<CrewCreateResult> readCrewCreateResult(JsonReader &reader)
{
    CrewCreateResult r;
    r.ok = reader.requiredBool("ok");
    r.crewId = reader.optionalString("crewId");
    r.panes = reader.optionalStringList("panes");
    r.error = reader.optionalString("error");
    if (!reader.ok())
        return std::nullopt;
    return r;
}
