/*
 * Compares two account ids once both are known and the link is up.
 */
#include "LocalAccountVerification.h"

namespace LocalAccountVerification {

Verdict evaluate(bool reachable, bool connected, std::optional<int64_t> identityUserId,
                 std::optional<int64_t> appAccountId)
{
    // Comes first, so the dereferences below have values and a lost link never reads as a
    // mismatch.
    if (!identityUserId || !reachable || !connected || !appAccountId)
        return Verdict::Unreachable;
    return *identityUserId == *appAccountId ? Verdict::Verified : Verdict::Mismatch;
}

} // namespace LocalAccountVerification
