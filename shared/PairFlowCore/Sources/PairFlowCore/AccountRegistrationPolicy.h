#pragma once

#include "AccountRegistrationDecision.h"
#include "AccountRegistrationProbe.h"

// Whether to offer phone pairing, and whether to register this Mac now.
namespace AccountRegistrationPolicy {

// True exactly when nobody is signed in.
bool shouldOfferPhonePairing(bool signedIn);

// First match wins: a registration in flight or nobody signed in waits; a
// daemon without its own credential registers whatever the probe says; then
// the probe decides.
AccountRegistrationDecision decide(bool signedIn, bool daemonHasLocalCredential, AccountRegistrationProbe probe,
                                   bool firstMacBootstrapOffered, bool registrationInFlight);

} // namespace AccountRegistrationPolicy
