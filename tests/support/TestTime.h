#pragma once

// Bounds for the tests' waits. A build under a sanitizer runs the tests
// several times slower; its tests carry VORLIX_TEST_TIME_SCALE in their
// environment (cmake/VorlixTest.cmake) and every bound given through here
// grows by it. These are bounds on waits for a state, never speed goals.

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

} // namespace TestTime
