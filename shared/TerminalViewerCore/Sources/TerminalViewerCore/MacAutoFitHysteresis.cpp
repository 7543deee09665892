#include "MacAutoFitHysteresis.h"

bool MacAutoFitHysteresis::evaluate(bool canEngage, bool canHold, double now)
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
    // Written so that an elapsed time that is not a number never engages the
    // fit and never blocks it for spacing.
    if (!(now - *candidateSince >= candidateSeconds))
        return false;
    if (lastEngageAt && now - *lastEngageAt < spacingSeconds)
        return false;
    engaged = true;
    lastEngageAt = now;
    return true;
}
