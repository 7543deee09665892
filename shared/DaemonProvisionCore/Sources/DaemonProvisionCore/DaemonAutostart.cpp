/*
 * Picks the next start step: with three attempts allowed, 0 used gives a plain retry, 1 or 2 an
 * escalated one, 3 gives up.
 */
#include "DaemonAutostart.h"

namespace DaemonAutostart {

Action decide(bool isRunning, int attemptsUsed, int maxAttempts)
{
    if (isRunning)
        return {Action::Kind::converged, false};
    if (attemptsUsed < maxAttempts)
        return {Action::Kind::retry, attemptsUsed >= 1};
    return {Action::Kind::giveUp, false};
}

double graceSeconds(int forAttempt) { return forAttempt <= 0 ? 4.0 : 6.0; }

} // namespace DaemonAutostart
