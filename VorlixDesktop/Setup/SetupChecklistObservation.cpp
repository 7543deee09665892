/*
 * Converts observations to text and back. Parsing compares the text with `rawValue` of each entry
 * in `all`, so the spellings live only in the switch, and a new case needs a place in both.
 */
#include "SetupChecklistObservation.h"

namespace SetupChecklistObservations {

QString rawValue(SetupChecklistObservation observation)
{
    switch (observation) {
    case SetupChecklistObservation::unknown: return QStringLiteral("unknown");
    case SetupChecklistObservation::blocked: return QStringLiteral("blocked");
    case SetupChecklistObservation::observedFalse: return QStringLiteral("observedFalse");
    case SetupChecklistObservation::observedTrue: return QStringLiteral("observedTrue");
    case SetupChecklistObservation::revoked: return QStringLiteral("revoked");
    case SetupChecklistObservation::sourceError: return QStringLiteral("sourceError");
    }
    return {};
}

std::optional<SetupChecklistObservation> fromRawValue(const QString &raw)
{
    for (SetupChecklistObservation observation : all) {
        // The match is exact and case-sensitive: "blocked" parses, "Blocked" gives no value.
        if (rawValue(observation) == raw)
            return observation;
    }
    return std::nullopt;
}

} // namespace SetupChecklistObservations
