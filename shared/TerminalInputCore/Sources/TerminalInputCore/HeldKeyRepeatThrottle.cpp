#include "HeldKeyRepeatThrottle.h"

#include <algorithm>

double HeldKeyRepeatThrottle::minIntervalFor(double storedIntervalMs)
{
    const double value = storedIntervalMs > 0 ? storedIntervalMs : 80.0;
    return std::min(std::max(value, 1.0), 500.0);
}

std::optional<double> HeldKeyRepeatThrottle::admit(bool isOSRepeat, double atMs)
{
    if (!isOSRepeat) {
        m_lastRepeatEmissionMs.reset();
        return std::nullopt;
    }
    if (m_lastRepeatEmissionMs) {
        const double gap = atMs - *m_lastRepeatEmissionMs;
        if (gap >= 0 && gap < m_minIntervalMs)
            return gap;
    }
    m_lastRepeatEmissionMs = atMs;
    return std::nullopt;
}
