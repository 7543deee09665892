/*
 * Keeps one deadline in user defaults and turns it into a wait in whole seconds. setDeadline
 * stores the value as given; checking, capping and clearing all happen in remainingSeconds, where
 * an unreadable or non-finite value counts as already passed.
 */
#include "EnrollmentRetryGate.h"

#include <DesktopIsolationCore/DesktopIsolation.h>
#include <DesktopIsolationCore/UserDefaults.h>

#include <algorithm>
#include <cmath>

namespace EnrollmentRetryGate {

std::optional<int64_t> remainingSeconds(const QDateTime &now)
{
    UserDefaults &defaults = DesktopIsolation::defaults();
    const QString key = QString::fromLatin1(defaultsKey);
    bool ok = false;
    double deadline = defaults.value(key, 0.0).toDouble(&ok);
    if (!ok || !std::isfinite(deadline))
        deadline = 0;
    const double left = deadline - double(now.toMSecsSinceEpoch()) / 1000.0;
    if (left > 0) {
        // A deadline further out than any the relay may set counts as the longest.
        const double bounded = std::min(left, double(maxWaitSeconds));
        // Rounding up keeps the wait from reading as over too early: 0.2 s left gives 1, while
        // 90000 s left is first cut to 86400.
        return std::max<int64_t>(int64_t(std::ceil(bounded)), 1);
    }
    defaults.remove(key);
    return std::nullopt;
}

void setDeadline(double secondsSince1970)
{
    DesktopIsolation::defaults().setValue(QString::fromLatin1(defaultsKey), secondsSince1970);
}

} // namespace EnrollmentRetryGate
