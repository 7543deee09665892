/*
 * Turns what the poller and the account session publish into one observation per predicate, then
 * answers the page's questions from that map. `from` fills all four keys, and
 * `markingUnknownAsError` can afterwards rewrite the ones still unknown. The queries walk the
 * contract's rows, and apart from the ready count they judge a row by the state the contract gives
 * its observation. Nothing derived is stored, so each answer follows the map as it stands.
 */
#include "SetupChecklistDesktopFacts.h"

#include "SetupChecklistContract.h"

SetupChecklistDesktopFacts SetupChecklistDesktopFacts::unknown()
{
    SetupChecklistDesktopFacts facts;
    for (SetupChecklistPredicateKey key : SetupChecklistPredicateKeys::all)
        facts.observations.insert(key, SetupChecklistObservation::unknown);
    return facts;
}

SetupChecklistDesktopFacts SetupChecklistDesktopFacts::from(const Sources &sources)
{
    using O = SetupChecklistObservation;
    using P = SetupChecklistPredicateKey;
    using K = AccountRegistrationState::Kind;
    SetupChecklistDesktopFacts facts;
    // Signed out, the two later predicates are `blocked` rather than `unknown`, so waiting cannot
    // turn them into errors: `markingUnknownAsError` passes over them.
    if (!sources.accountSignedIn) {
        facts.observations.insert(P::desktopAccountValidated, O::observedFalse);
        facts.observations.insert(P::desktopDeviceAuthorized, O::blocked);
        facts.observations.insert(P::desktopDaemonIdentityMatched, O::blocked);
    } else {
        facts.observations.insert(P::desktopAccountValidated, O::observedTrue);
        O device = O::unknown;
        O identity = O::unknown;
        switch (sources.registration.kind()) {
        case K::failed:
        case K::replaceNeeded:
            device = identity = O::sourceError;
            break;
        // A registration that stays idle or registering reads as `unknown`, which keeps the page
        // checking until the timeout turns it into `sourceError`.
        case K::idle:
        case K::registering:
            device = identity = O::unknown;
            break;
        case K::active:
            device = O::observedTrue;
            // Pairing counts only under an active registration. With `isPaired` true but the kind
            // `registering`, identity is still `unknown`.
            identity = sources.isPaired ? O::observedTrue : O::observedFalse;
            break;
        case K::revoked:
            device = identity = O::revoked;
            break;
        }
        facts.observations.insert(P::desktopDeviceAuthorized, device);
        facts.observations.insert(P::desktopDaemonIdentityMatched, identity);
    }
    // `hasTmux` is false by default, so it is read only after the preflight check has run;
    // otherwise an unchecked computer would show tmux as absent. This holds signed in or out.
    facts.observations.insert(P::daemonTmuxAvailable, !sources.preflightChecked ? O::unknown
                                                      : sources.hasTmux         ? O::observedTrue
                                                                                : O::observedFalse);
    return facts;
}

SetupChecklistDesktopFacts SetupChecklistDesktopFacts::markingUnknownAsError(const SetupChecklistDesktopFacts &facts,
                                                                             bool timedOut)
{
    if (!timedOut)
        return facts;
    SetupChecklistDesktopFacts marked = facts;
    // Works on a copy, so the caller's facts stay as they were. A key missing from the map is not
    // added and still reads as no observation.
    for (auto it = marked.observations.begin(); it != marked.observations.end(); ++it) {
        if (it.value() == SetupChecklistObservation::unknown)
            it.value() = SetupChecklistObservation::sourceError;
    }
    return marked;
}

std::optional<SetupChecklistObservation> SetupChecklistDesktopFacts::observation(SetupChecklistPredicateKey key) const
{
    const auto it = observations.constFind(key);
    return it == observations.constEnd() ? std::nullopt : std::optional(it.value());
}

QMap<QString, SetupChecklistState> SetupChecklistDesktopFacts::requiredStatesByID() const
{
    QMap<QString, SetupChecklistState> states;
    for (const SetupChecklistRowDescriptor &row : SetupChecklistContract::rows()) {
        // Optional rows are left out here, which is why they cannot hold back `isReady`.
        if (row.required)
            states.insert(row.id, SetupChecklistContract::state(observation(row.predicateKey)));
    }
    return states;
}

bool SetupChecklistDesktopFacts::isReady() const
{
    // With no required rows the loop finds nothing to object to and the answer is true.
    for (SetupChecklistState state : requiredStatesByID()) {
        if (state != SetupChecklistState::complete)
            return false;
    }
    return true;
}

int SetupChecklistDesktopFacts::readyCount() const
{
    int count = 0;
    // Counts optional rows too and compares the raw observation, so the page can be ready with a
    // count below the total. A missing observation equals no value and adds 0.
    for (const SetupChecklistRowDescriptor &row : SetupChecklistContract::rows())
        count += observation(row.predicateKey) == SetupChecklistObservation::observedTrue ? 1 : 0;
    return count;
}

int SetupChecklistDesktopFacts::total()
{
    return int(SetupChecklistContract::rows().size());
}

bool SetupChecklistDesktopFacts::isChecking() const
{
    for (const SetupChecklistRowDescriptor &row : SetupChecklistContract::rows()) {
        if (SetupChecklistContract::state(observation(row.predicateKey)) == SetupChecklistState::unknown)
            return true;
    }
    return false;
}

SetupChecklistDesktopFacts::Footer SetupChecklistDesktopFacts::footer() const
{
    // Checking is tested before ready and covers optional rows as well, so one optional row in the
    // `unknown` state keeps the hourglass even when the required rows are complete.
    if (isChecking())
        return {QStringLiteral("hourglass"), Tone::Muted, QStringLiteral("setup.desktop.footer.checking")};
    if (isReady())
        return {QStringLiteral("checkmark.circle.fill"), Tone::Ok, QStringLiteral("setup.desktop.footer.ready")};
    return {QStringLiteral("circle.dashed"), Tone::Muted, QStringLiteral("setup.desktop.footer.incomplete")};
}
