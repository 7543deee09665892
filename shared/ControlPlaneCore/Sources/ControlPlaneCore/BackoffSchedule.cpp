/*
 * Computes capped doubling delays: base 0.5 and cap 8 give 0.5, 1, 2, 4, 8.
 */
#include "BackoffSchedule.h"

#include <algorithm>
#include <cmath>

double BackoffSchedule::delay(int attempt) const
{
    if (attempt < 1)
        return base;
    return std::min(base * std::ldexp(1.0, std::min(attempt, 30)), cap);
}
