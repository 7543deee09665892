#pragma once

#include "SetupChecklistObservation.h"
#include "SetupChecklistPredicateKey.h"
#include "SetupChecklistState.h"

#include <Supervision/AccountRegistrationState.h>
#include <UiKit/Tone.h>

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
    // Rows whose predicate is observed true, of all the rows the page shows.
    int readyCount() const;
    static int total();
    // Some row is still being checked (`unknown`).
    bool isChecking() const;

    // The line under the rows: its symbol, tone and text key. Nothing final
    // while a row is still being checked; ready once the required rows are.
    struct Footer {
        QString symbol;
        Tone::Value tone = Tone::Muted;
        QString textKey;
        bool operator==(const Footer &) const = default;
    };
    Footer footer() const;

    bool operator==(const SetupChecklistDesktopFacts &) const = default;
};
