/*
 * Turns the sign-in state, the daemon's credential and the probe into one decision, from the
 * arguments alone.
 */
#include "AccountRegistrationPolicy.h"

namespace AccountRegistrationPolicy {

bool shouldOfferPhonePairing(bool signedIn)
{
    return !signedIn;
}

AccountRegistrationDecision decide(bool signedIn, bool daemonHasLocalCredential, AccountRegistrationProbe probe,
                                   bool firstMacBootstrapOffered, bool registrationInFlight)
{
    using D = AccountRegistrationDecision;
    if (registrationInFlight || !signedIn)
        return D::wait;
    // Comes before the switch, so without a credential even foreignAccount ends in autoRegister.
    if (!daemonHasLocalCredential)
        return D::autoRegister;
    switch (probe) {
    case AccountRegistrationProbe::unknown:
        return D::wait;
    case AccountRegistrationProbe::active:
        return D::preserveActive;
    case AccountRegistrationProbe::revoked:
        // The bootstrap flag matters for this probe value alone.
        return firstMacBootstrapOffered ? D::autoRegister : D::preserveRevoked;
    case AccountRegistrationProbe::foreignAccount:
        return D::surfaceForeignAccount;
    case AccountRegistrationProbe::failed:
        return D::surfaceFailure;
    }
    // Reached only by a value outside the enum; without a default, compilers can warn about an
    // unhandled enumerator.
    return D::wait;
}

} // namespace AccountRegistrationPolicy
