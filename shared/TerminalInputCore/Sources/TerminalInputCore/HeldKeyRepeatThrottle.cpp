/*
 * Judges each key event by its distance from the key's press and from the last repeat let through,
 * both kept between calls.
 */
#include "HeldKeyRepeatThrottle.h"

#include <algorithm>

std::optional<double> HeldKeyRepeatThrottle::minIntervalFor(std::optional<double> storedIntervalMs)
{
    if (storedIntervalMs && *storedIntervalMs == 0)
        return std::nullopt;
    const double value = storedIntervalMs && *storedIntervalMs > 0 ? *storedIntervalMs : 80.0;
    return std::min(std::max(value, 1.0), 500.0);
}

std::optional<double> HeldKeyRepeatThrottle::admit(bool isOSRepeat, double atMs)
{
    // With a press at 0, a first repeat at 40 counts as a new press, while one at 100 counts as
    // held.
    const bool repressed = isOSRepeat && !m_held && m_pressedAtMs && atMs - *m_pressedAtMs >= 0
        && atMs - *m_pressedAtMs < heldAfterMs;
    if (!isOSRepeat || repressed) {
        m_pressedAtMs = atMs;
        m_held = false;
        m_lastRepeatEmissionMs.reset();
        return std::nullopt;
    }
    m_held = true;
    if (m_minIntervalMs && m_lastRepeatEmissionMs) {
        const double gap = atMs - *m_lastRepeatEmissionMs;
        // At 80 ms, repeats at 500, 530 and 590 pass, return 30 and pass.
        if (gap >= 0 && gap < *m_minIntervalMs)
            return gap;
    }
    m_lastRepeatEmissionMs = atMs;
    return std::nullopt;
}
