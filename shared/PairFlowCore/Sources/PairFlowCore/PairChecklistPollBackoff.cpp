/*
 * Decides whether a tick refreshes; the caller keeps the count of ticks.
 */
#include "PairChecklistPollBackoff.h"

namespace PairChecklistPollBackoff {

bool shouldRefresh(int ticksSinceLastRefresh, bool allStepsGreen, bool serviceReady)
{
    return !allStepsGreen || !serviceReady || ticksSinceLastRefresh >= settledEveryNTicks;
}

} // namespace PairChecklistPollBackoff
