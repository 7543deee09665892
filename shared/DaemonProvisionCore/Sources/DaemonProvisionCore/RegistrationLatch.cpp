/*
 * One process-wide flag: begin succeeds once, then fails until end clears it.
 */
#include "RegistrationLatch.h"

RegistrationLatch &RegistrationLatch::shared()
{
    static RegistrationLatch latch;
    return latch;
}

bool RegistrationLatch::begin()
{
    if (m_inFlight)
        return false;
    m_inFlight = true;
    return true;
}

void RegistrationLatch::end() { m_inFlight = false; }
