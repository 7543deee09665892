#pragma once

#include <QString>

#include <optional>

// What was observed of a checklist predicate. Raw values are the case names.
enum class SetupChecklistObservation { unknown, blocked, observedFalse, observedTrue, revoked, sourceError };

namespace SetupChecklistObservations {

inline constexpr SetupChecklistObservation all[] = {
    SetupChecklistObservation::unknown,      SetupChecklistObservation::blocked, SetupChecklistObservation::observedFalse,
    SetupChecklistObservation::observedTrue, SetupChecklistObservation::revoked, SetupChecklistObservation::sourceError};

QString rawValue(SetupChecklistObservation observation);
std::optional<SetupChecklistObservation> fromRawValue(const QString &raw);

} // namespace SetupChecklistObservations
