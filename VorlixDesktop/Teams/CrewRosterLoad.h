#pragma once

#include "CrewActions.h"
#include "CrewInfo.h"

#include <Foundation/RelayFailure.h>

#include <QCoroTask>
#include <QList>
#include <QString>

#include <cstdint>

// One load of a roster: this computer's from the registry script, the
// daemon's panes and the files of the "crew" folder; another computer's from
// the relay. Never throws; the outcome says what the manager publishes.
namespace CrewRosterLoad {

struct Outcome {
    enum class Kind { Roster, Failed, NotApproved };
    Kind kind = Kind::Failed;
    QList<CrewInfo> roster;
    RelayFailure failure;  // Failed
};

QCoro::Task<Outcome> local(CrewActions actions);
// NotApproved when the relay refuses this device for the account's other computers.
QCoro::Task<Outcome> remote(CrewActions actions, int64_t daemonId);

} // namespace CrewRosterLoad
