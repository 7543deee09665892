#pragma once

#include "SetupChecklistObservation.h"
#include "SetupChecklistPredicateKey.h"
#include "SetupChecklistState.h"

#include <Supervision/AccountRegistrationState.h>

#include <QMap>
#include <QString>

#include <optional>

// The latest observation of each checklist predicate, derived from what the
// supervisor and the account session publish. A missing key is no observation.
struct SetupChecklistDesktopFacts {
    // What the supervisor and the session publish, as the facts read it.
    struct Sources {
        bool accountSignedIn = false;
        AccountRegistrationState registration;
        bool isPaired = false;
        bool preflightChecked = false;
        bool hasTmux = false;
    };

    QMap<SetupChecklistPredicateKey, SetupChecklistObservation> observations;

    // All four predicates `unknown`.
    static SetupChecklistDesktopFacts unknown();
    static SetupChecklistDesktopFacts from(const Sources &sources);
    // Unchanged unless timed out; then every `unknown` becomes `sourceError`.
    static SetupChecklistDesktopFacts markingUnknownAsError(const SetupChecklistDesktopFacts &facts, bool timedOut);

    std::optional<SetupChecklistObservation> observation(SetupChecklistPredicateKey key) const;
    // The state of each required row, by row id.
    QMap<QString, SetupChecklistState> requiredStatesByID() const;
    // Every required row complete.
    bool isReady() const;
    // Rows whose predicate is observed true.
    int readyCount() const;

    bool operator==(const SetupChecklistDesktopFacts &) const = default;
};
