#pragma once

#include <optional>

// Lets a held key's auto-repeats through no faster than a set interval (the
// setting "mossyLantern.heldKeyRepeatIntervalMs"; 80 ms when missing or not
// positive; kept between 1 and 500 ms). A fresh press clears the memory, so
// the first repeat after it always passes.
class HeldKeyRepeatThrottle {
public:
    explicit HeldKeyRepeatThrottle(double storedIntervalMs) : m_minIntervalMs(minIntervalFor(storedIntervalMs)) {}

    static double minIntervalFor(double storedIntervalMs);

    // The gap to the last repeat let through when this repeat comes too soon
    // (nothing changes); none when the key passes.
    std::optional<double> admit(bool isOSRepeat, double atMs);

    double minIntervalMs() const { return m_minIntervalMs; }
    std::optional<double> lastRepeatEmissionMs() const { return m_lastRepeatEmissionMs; }

private:
    std::optional<double> m_lastRepeatEmissionMs;
    double m_minIntervalMs;
};
