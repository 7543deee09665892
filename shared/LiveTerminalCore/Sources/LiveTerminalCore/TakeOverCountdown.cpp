/*
 * Measures the deadline against the caller's clock; a missing, invalid or past one yields the
 * default, enabled state.
 */
#include "TakeOverCountdown.h"

TakeOverCountdown TakeOverCountdown::at(const std::optional<QDateTime> &cooldownUntil, const QDateTime &now)
{
    if (!cooldownUntil || !cooldownUntil->isValid())
        return {};
    const qint64 ms = now.msecsTo(*cooldownUntil);
    if (ms <= 0)
        return {};
    // Adding 999 rounds up, so 1 ms left gives 1000 / 1000 = 1 and a disabled button never shows
    // 0.
    const int seconds = int((ms + 999) / 1000);
    return {seconds, false};
}
