#pragma once

// How often a settled pairing checklist refreshes.
namespace PairChecklistPollBackoff {

inline constexpr int settledEveryNTicks = 15;

// Every tick while anything is unsettled; every 15th tick once it all is.
bool shouldRefresh(int ticksSinceLastRefresh, bool allStepsGreen, bool serviceReady);

} // namespace PairChecklistPollBackoff
