#include "MacAutoFitHysteresis.h"

#include <cmath>
#include <limits>

namespace {

// Seconds from `since` to `now`; not a number when either time is unusable.
double elapsedSeconds(const QDateTime &since, const QDateTime &now)
{
    if (!since.isValid() || !now.isValid())
        return std::numeric_limits<double>::quiet_NaN();
    return double(since.msecsTo(now)) / 1000.0;
}

} // namespace

bool MacAutoFitHysteresis::evaluate(bool canEngage, bool canHold, const QDateTime &now)
{
    if (engaged) {
        if (canHold)
            return true;
        engaged = false;
        candidateSince.reset();
        return false;
    }
    if (!canEngage) {
        candidateSince.reset();
        return false;
    }
    if (!candidateSince)
        candidateSince = now;
    // A comparison with NaN is false: no engagement here, no block below.
    if (!(elapsedSeconds(*candidateSince, now) >= candidateSeconds))
        return false;
    if (lastEngageAt && elapsedSeconds(*lastEngageAt, now) < spacingSeconds)
        return false;
    engaged = true;
    lastEngageAt = now;
    return true;
}
