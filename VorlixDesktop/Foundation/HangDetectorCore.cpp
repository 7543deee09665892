/*
 * Steps a two-state machine, hung or not, by the silence since the last answer.
 */
#include "HangDetectorCore.h"

HangDetectorCore::Event HangDetectorCore::tick(double now, double lastPong)
{
    const double silence = now - lastPong;
    if (isHung) {
        if (silence < threshold) {
            isHung = false;
            return {Event::Kind::ended, now - hangStart};
        }
        return Event::none();
    }
    if (silence >= threshold) {
        isHung = true;
        // Backdated to the last answer: silent from 10.0, noticed at 11.0 and ended at 13.0, the
        // episode lasts 3.0, not 2.0.
        hangStart = lastPong;
        if (now - lastCapture >= captureCooldown) {
            lastCapture = now;
            return {Event::Kind::capture, silence};
        }
        return Event::none();
    }
    return Event::none();
}
