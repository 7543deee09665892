#pragma once

// How much slower than a quiet machine this one starts the app now: the
// built app started as the end-to-end tests start it (RealAppRig), timed
// until it has drawn its main window's first frame. The pace is that time
// over `quietStart`, from 1 to TestTime::maxMachinePace.

#include "RealAppRig.h"
#include "support/TestTime.h"

#include <QElapsedTimer>
#include <QStringList>

#include <chrono>

namespace MachinePace {

// What a quiet machine takes, with room to spare.
inline constexpr std::chrono::milliseconds quietStart{1000};
inline constexpr std::chrono::milliseconds bound{180000};

// The start's time in ms, through `launcher` when one is given; the bound
// when the app did not show within it.
inline qint64 timedStart(const QStringList &launcher = {})
{
    RealAppRig rig;
    rig.setAppLauncher(launcher);
    QElapsedTimer clock;
    clock.start();
    const auto shown = [&] { return rig.appLog().contains(QLatin1String("STARTUP main window first frame")); };
    if (!rig.startApp() || !RealAppRig::waitUntil([&] { return shown() || !rig.appRunning(); }, bound) || !shown())
        return bound.count();
    return clock.elapsed();
}

inline double paceOf(qint64 startMs)
{
    return qBound(1.0, double(startMs) / double(quietStart.count()), TestTime::maxMachinePace);
}

} // namespace MachinePace
