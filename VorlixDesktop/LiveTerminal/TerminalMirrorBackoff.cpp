/*
 * Turns a count of failed attempts into a randomised wait.
 */
#include "TerminalMirrorBackoff.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

int64_t TerminalMirrorBackoff::delayMs(int64_t attempt) const
{
    const int64_t a = std::max<int64_t>(attempt, 0);
    const double raw = double(baseMs) * std::pow(factor, double(a));
    // Attempt 3 gives 500 * 8 = 4000, so 2000 to 4000 ms; attempt 4 meets the cap. Comparing as
    // double keeps huge powers out of the cast.
    const int64_t exp = raw >= double(capMs) ? capMs : std::max<int64_t>(baseMs, int64_t(raw));
    const int64_t half = exp / 2;
    double j = jitter ? jitter() : QRandomGenerator::global()->generateDouble();
    if (!(j >= 0))
        j = 0;
    if (j > 1)
        j = 1;
    return half + int64_t(j * double(half));
}
