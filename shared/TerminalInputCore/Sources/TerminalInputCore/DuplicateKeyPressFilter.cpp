/*
 * Compares each press with the last one let through and reports the gap when it repeats too soon.
 */
#include "DuplicateKeyPressFilter.h"

#include <algorithm>

double DuplicateKeyPressFilter::thresholdFor(double systemRepeatIntervalMs)
{
    // An interval of 30 ms gives 15, 10 gives 8 and 100 gives 20.
    return std::min(std::max(systemRepeatIntervalMs * 0.5, 8.0), 20.0);
}

std::optional<double> DuplicateKeyPressFilter::admit(const QByteArray &bytes, double atMs, const QString &sender,
                                                     bool isOSRepeat)
{
    if (!isOSRepeat && m_last && !m_last->releasedSince && m_last->bytes == bytes) {
        const double gap = atMs - m_last->atMs;
        // A time earlier than the last emission gives a negative gap, which passes.
        if (gap >= 0 && gap < m_thresholdMs)
            return gap;
    }
    m_last = LastEmission{bytes, atMs, sender, isOSRepeat, false};
    return std::nullopt;
}

void DuplicateKeyPressFilter::noteRelease()
{
    if (m_last)
        m_last->releasedSince = true;
}
