/*
 * Turns wheel deltas into whole lines by keeping the unused fraction in remainder between calls.
 */
#include "EmulatorWheelAccumulator.h"

#include <algorithm>
#include <cmath>

int EmulatorWheelAccumulator::accumulate(const Event &event, double cellHeight)
{
    if (event.gestureBegins || event.timestamp - lastTime > gesturePause || event.deltaY * remainder < 0)
        remainder = 0;
    lastTime = event.timestamp;
    if (!std::isfinite(event.deltaY) || !std::isfinite(cellHeight) || cellHeight <= 0)
        return 0;
    remainder += event.precise ? event.deltaY / cellHeight : event.deltaY * linesPerNotch;
    const double whole = std::trunc(remainder);
    // With 2.7 lines gathered, 2 are returned and 0.7 stays; trunc rounds towards zero, so -2.7
    // leaves -0.7.
    remainder -= whole;
    return int(std::clamp(whole, double(-maxLinesPerEvent), double(maxLinesPerEvent)));
}
