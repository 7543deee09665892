#pragma once

// What to do about this Mac's registration with the signed-in account.
enum class AccountRegistrationDecision {
    wait,
    autoRegister,
    preserveActive,
    preserveRevoked,
    surfaceForeignAccount,
    surfaceFailure,
};
