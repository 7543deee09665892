#pragma once

// Bounds for the tests' waits. A build under a sanitizer runs the tests
// several times slower; its tests carry VORLIX_TEST_TIME_SCALE in their
// environment (cmake/VorlixTest.cmake) and every bound given through here
// grows by it. These are bounds on waits for a state, never speed goals.

#include <QFile>
#include <QString>
#include <QtGlobal>

#include <chrono>

namespace TestTime {

inline int scale()
{
    static const int value = [] {
        bool ok = false;
        const int read = qEnvironmentVariableIntValue("VORLIX_TEST_TIME_SCALE", &ok);
        return ok && read > 0 ? read : 1;
    }();
    return value;
}

// `limitMs` milliseconds, scaled.
inline int ms(int limitMs)
{
    return limitMs * scale();
}

inline std::chrono::milliseconds limit(std::chrono::milliseconds bound)
{
    return bound * scale();
}

// How much slower than a quiet machine this one starts the app now: the
// end-to-end tests' run measures it once, as it begins (e2e_MachinePaceTest),
// into the file VORLIX_TEST_MACHINE_PACE_FILE names; 1 without it, at most
// `maxMachinePace`.
inline constexpr double maxMachinePace = 10.0;
inline double machinePace()
{
    static const double value = [] {
        const QString path = qEnvironmentVariable("VORLIX_TEST_MACHINE_PACE_FILE");
        QFile file(path);
        if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
            return 1.0;
        bool ok = false;
        const double read = QString::fromLatin1(file.readAll()).trimmed().toDouble(&ok);
        return ok ? qBound(1.0, read, maxMachinePace) : 1.0;
    }();
    return value;
}

// A bound on a wait for something to come up in an end-to-end test (the app's
// window, the daemon, the test's X server): scaled as limit(), and grown by
// the machine's pace, so a slow or busy machine is slower, not failing.
inline std::chrono::milliseconds startUp(std::chrono::milliseconds bound)
{
    return std::chrono::milliseconds(qint64(double(limit(bound).count()) * machinePace()));
}

} // namespace TestTime
