/*
 * Holds the checklist's row table and the rule that turns an observation into a state. A helper
 * builds each row, including a detail text key for every listed state. The rule sees only the
 * observation, not the row, so the required and conditional flags have no effect on the state it
 * returns. Predicates, sources and refresh triggers are just recorded as data here; nothing in
 * this code evaluates them.
 */
#include "SetupChecklistContract.h"

namespace {

// The two flags sit side by side and are easily swapped: the device row passes false, true
// (conditional, not required), while the registration row passes false for both.
SetupChecklistRowDescriptor row(const char *id, bool required, bool conditional, SetupChecklistVisibilityKey visibility,
                                const char *titleKey, SetupChecklistPredicateKey predicate,
                                SetupChecklistActionKey action, const char *source, QStringList refresh,
                                const char *unknownKey)
{
    SetupChecklistRowDescriptor d;
    d.id = QString::fromLatin1(id);
    d.required = required;
    d.conditional = conditional;
    d.visibilityKey = visibility;
    d.titleKey = QString::fromLatin1(titleKey);
    d.predicateKey = predicate;
    d.actionKey = action;
    d.source = QString::fromLatin1(source);
    d.refresh = std::move(refresh);
    // A state with a shared detail key uses that key in every row; a state without one falls back
    // to the row's own `unknownKey`. Going through `all` means each listed state has an entry, so
    // a state added there gets a key without any change here.
    for (SetupChecklistState state : SetupChecklistStates::all)
        d.stateDetailKeys.insert(state, SetupChecklistStates::sharedDetailKey(state).value_or(QString::fromLatin1(unknownKey)));
    return d;
}

} // namespace

namespace SetupChecklistContract {

const QList<SetupChecklistRowDescriptor> &rows()
{
    using V = SetupChecklistVisibilityKey;
    using P = SetupChecklistPredicateKey;
    using A = SetupChecklistActionKey;
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid and later calls do not build the rows again.
    static const QList<SetupChecklistRowDescriptor> table{
        row("desktop.account_signed_in", true, false, V::always, "setup.desktop.account_signed_in.title",
            P::desktopAccountValidated, A::openAccountSignIn, "relayValidatedAccountIdentity",
            {QStringLiteral("coldLaunchValidation"), QStringLiteral("signInCompletion"), QStringLiteral("tokenRefresh"),
             QStringLiteral("foreground")},
            "setup.desktop.account_signed_in.unknown"),
        row("desktop.device_authorized", false, true, V::desktopDeviceAuthorizationUnresolved,
            "setup.desktop.device_authorized.title", P::desktopDeviceAuthorized, A::openMacAuthorizationRecovery,
            "relayDeviceEnrollmentStatus",
            {QStringLiteral("enrollmentResponse"), QStringLiteral("foreground"), QStringLiteral("approvalEightSecondPoll")},
            "setup.desktop.device_authorized.unknown"),
        row("desktop.mac_registered", false, false, V::always, "setup.desktop.mac_registered.title",
            P::desktopDaemonIdentityMatched, A::openMacRegistration, "relayRegistrationAndDaemonStatus",
            {QStringLiteral("registrationCompletion"), QStringLiteral("daemonStatusPoll"), QStringLiteral("foreground"),
             QStringLiteral("manualRefresh")},
            "setup.desktop.mac_registered.unknown"),
        row("desktop.terminal_ready", true, false, V::always, "setup.desktop.terminal_ready.title",
            P::daemonTmuxAvailable, A::openTerminalToolSetup, "daemonPreflightHasTmux",
            {QStringLiteral("daemonStatusPoll"), QStringLiteral("toolInstallCompletion"), QStringLiteral("foreground")},
            "setup.desktop.terminal_ready.unknown"),
    };
    return table;
}

SetupChecklistState state(std::optional<SetupChecklistObservation> observation)
{
    if (!observation)
        return SetupChecklistState::unknown;
    switch (*observation) {
    case SetupChecklistObservation::unknown: return SetupChecklistState::unknown;
    case SetupChecklistObservation::blocked: return SetupChecklistState::blocked;
    case SetupChecklistObservation::observedFalse: return SetupChecklistState::actionRequired;
    case SetupChecklistObservation::observedTrue: return SetupChecklistState::complete;
    // A revoked item gives the same state as one observed false, so the result no longer tells the
    // two apart.
    case SetupChecklistObservation::revoked: return SetupChecklistState::actionRequired;
    case SetupChecklistObservation::sourceError: return SetupChecklistState::error;
    }
    // Reached only by a value outside the cases above, which is then treated like a missing
    // observation.
    return SetupChecklistState::unknown;
}

} // namespace SetupChecklistContract
