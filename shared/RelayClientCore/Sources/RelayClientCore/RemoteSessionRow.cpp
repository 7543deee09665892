/*
 * Reads one row of a remote session board field by field and judges the outcome once at the end.
 */
#include "RemoteSessionRow.h"

std::optional<RemoteSessionRow> readRemoteSessionRow(JsonReader &reader)
{
    RemoteSessionRow r;
    r.paneId = reader.requiredString("paneId");
    r.agent = reader.optionalString("agent");
    r.project = reader.requiredString("project");
    r.role = reader.optionalString("role");
    r.crewId = reader.optionalString("crewId");
    r.crewDisplayName = reader.optionalString("crewDisplayName");
    r.managerModel = reader.optionalString("managerModel");
    r.model = reader.optionalString("model");
    r.agentKind = reader.optionalString("agentKind");
    r.task = reader.optionalString("task");
    r.contextPct = reader.optionalDouble("contextPct");
    r.status = reader.optionalString("status");
    r.windowId = reader.optionalString("windowId");
    r.takeoverHomeWindowId = reader.optionalString("takeoverHomeWindowId");
    r.windowName = reader.optionalString("windowName");
    r.windowKind = reader.optionalString("windowKind");
    // An absent flag stays unset, so a caller can tell "not sent" from false.
    r.soloWindow = reader.optionalBool("soloWindow");
    r.groupCreatedAt = reader.optionalDouble("groupCreatedAt");
    r.lastActivityAt = reader.optionalDouble("lastActivityAt");
    // The reader remembers a failure from any field above, so this one check covers them all: a
    // row with a paneId but no project gives nothing, not a half-filled row.
    if (!reader.ok())
        return std::nullopt;
    return r;
}
