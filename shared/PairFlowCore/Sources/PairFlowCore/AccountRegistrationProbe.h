#pragma once

// What the relay says about this Mac's registration with the signed-in account.
enum class AccountRegistrationProbe { unknown, active, revoked, foreignAccount, failed };
