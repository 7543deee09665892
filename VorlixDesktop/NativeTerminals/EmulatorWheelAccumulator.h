#pragma once

// Turns scroll-wheel and trackpad events into whole lines for the wheel
// routing of an emulator panel: fractions of a line carry over within one
// gesture; a new gesture, a pause of more than 0.25 s or a change of
// direction starts again from zero.
struct EmulatorWheelAccumulator {
    static constexpr double linesPerNotch = 3.0;
    static constexpr double gesturePause = 0.25;  // seconds
    static constexpr int maxLinesPerEvent = 40;

    struct Event {
        double deltaY = 0;       // positive upwards: points (precise) or notches
        bool precise = false;    // a trackpad's pixel deltas
        double timestamp = 0;    // seconds
        bool gestureBegins = false;
    };

    double remainder = 0;  // signed fraction of a line
    double lastTime = 0;

    // The event's line count, positive upwards, at most 40 either way (lines
    // beyond 40 are dropped, not carried).
    int accumulate(const Event &event, double cellHeight);
};
