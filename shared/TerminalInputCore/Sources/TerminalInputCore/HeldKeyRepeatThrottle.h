#pragma once

#include <optional>

// Lets a held key's auto-repeats through no faster than a set interval (the
// setting "mossyLantern.heldKeyRepeatIntervalMs": 80 ms when missing or
// negative, kept between 1 and 500 ms; 0 is "Raw", the system's own repeat
// speed, never throttled). A fresh press clears the memory, so the first
// repeat after it always passes.
//
// Only a key that is really held is throttled. X11 reports a key released
// and pressed again within the same millisecond as an auto-repeat, which is
// what fast typing tools produce; a "repeat" sooner than any system repeat
// delay after the key's press is such a re-press and counts as a fresh one.
class HeldKeyRepeatThrottle {
public:
    // The soonest a system auto-repeat follows its key's press (desktops allow no shorter repeat delay).
    static constexpr double heldAfterMs = 100;

    explicit HeldKeyRepeatThrottle(std::optional<double> storedIntervalMs)
        : m_minIntervalMs(minIntervalFor(storedIntervalMs))
    {
    }

    // The interval for a stored value; none for "Raw".
    static std::optional<double> minIntervalFor(std::optional<double> storedIntervalMs);

    // The gap to the last repeat let through when this repeat comes too soon
    // (nothing changes); none when the key passes.
    std::optional<double> admit(bool isOSRepeat, double atMs);

    std::optional<double> minIntervalMs() const { return m_minIntervalMs; }
    std::optional<double> lastRepeatEmissionMs() const { return m_lastRepeatEmissionMs; }

private:
    std::optional<double> m_lastRepeatEmissionMs;
    std::optional<double> m_pressedAtMs;  // the key's fresh press
    bool m_held = false;
    std::optional<double> m_minIntervalMs;
};
