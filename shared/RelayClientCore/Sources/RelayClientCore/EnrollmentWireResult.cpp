/*
 * Fills the approval and the token from the same JSON object, so the approval is not nested under
 * a key of its own.
 */
#include "EnrollmentWireResult.h"

#include <WireCore/JsonReader.h>

std::optional<EnrollmentWireResult> EnrollmentWireResult::read(JsonReader &reader)
{
    EnrollmentWireResult r;
    r.approval.status = reader.requiredString("status");
    r.approval.requestId = reader.optionalString("requestId");
    r.approval.fingerprint = reader.optionalString("fingerprint");
    r.approval.deniedUntil = reader.optionalInt("deniedUntil");
    r.approval.approverReadiness = reader.optionalString("approverReadiness");
    r.approval.pairingMode = reader.optionalString("pairingMode");
    r.approval.expiresAt = reader.optionalInt("expiresAt");
    r.token = reader.requiredString("token");
    // Checked once, after every read: a missing status or token discards the whole result.
    if (!reader.ok())
        return std::nullopt;
    return r;
}
