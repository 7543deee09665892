/*
 * Compares two build numbers. With target 120, build 119 is still pending, and 120 or 121 is
 * verified.
 */
#include "PendingRestartVerification.h"

namespace PendingRestartVerification {

PendingRestartVerdict verdict(int64_t ownBuild, const std::optional<int64_t> &targetBuild)
{
    if (!targetBuild)
        return PendingRestartVerdict::unknownTarget;
    if (ownBuild < *targetBuild)
        return PendingRestartVerdict::stillPending;
    return PendingRestartVerdict::verifiedOnTarget;
}

} // namespace PendingRestartVerification
