/*
 * Reads the device status reply field by field and checks the reader once at the end, so a missing
 * status gives no record instead of a half-filled one.
 */
#include "RelayDeviceApproval.h"

#include <WireCore/JsonReader.h>

std::optional<RelayDeviceApproval> RelayDeviceApproval::readStatus(JsonReader &reader)
{
    RelayDeviceApproval a;
    a.status = reader.requiredString("status");
    a.fingerprint = reader.optionalString("fingerprint");
    a.deniedUntil = reader.optionalInt("deniedUntil");
    a.approverReadiness = reader.optionalString("approverReadiness");
    a.expiresAt = reader.optionalInt("expiresAt");
    if (!reader.ok())
        return std::nullopt;
    return a;
}
