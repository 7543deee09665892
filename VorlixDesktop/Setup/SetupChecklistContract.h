#pragma once

#include "SetupChecklistObservation.h"
#include "SetupChecklistRowDescriptor.h"
#include "SetupChecklistState.h"

#include <QList>

#include <optional>

// The fixed table of the desktop setup checklist's rows and the one rule that
// turns an observation of a row's predicate into the state the row shows.
namespace SetupChecklistContract {

// Account, device authorisation, this computer's registration, terminal tools.
const QList<SetupChecklistRowDescriptor> &rows();
// None recorded and `unknown` give `unknown`; `observedFalse` and `revoked`
// give `actionRequired`; no observation gives `inProgress` or `waitingExternal`.
SetupChecklistState state(std::optional<SetupChecklistObservation> observation);

} // namespace SetupChecklistContract
