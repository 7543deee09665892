#pragma once

#include <cstdint>
#include <optional>

// Whether this machine's daemon is linked to the account the app is signed in
// with, from one relay-status reply (or its failure).
namespace LocalAccountVerification {

enum class Verdict { Verified, Unreachable, Mismatch };

// Unreachable while either account is unknown or the daemon's relay link is
// down; otherwise verified when the two accounts are the same.
Verdict evaluate(bool reachable, bool connected, std::optional<int64_t> identityUserId,
                 std::optional<int64_t> appAccountId);

} // namespace LocalAccountVerification
