/*
 * Divides the canvas width by the glyph width, rounds down and clamps the result.
 */
#include "FitWidth.h"

#include <algorithm>
#include <cmath>

namespace FitWidth {

std::optional<int64_t> cols(double canvasWidth, double charWidth)
{
    // The negated comparisons also turn away NaN.
    if (!(canvasWidth > 0) || !(charWidth > 0))
        return std::nullopt;
    const double whole = std::floor(canvasWidth / charWidth);
    if (!std::isfinite(whole))
        return maxCols;
    // min runs before the cast, since converting a double beyond int64_t's range is undefined.
    return std::clamp<int64_t>(int64_t(std::min(whole, double(maxCols))), minCols, maxCols);
}

} // namespace FitWidth
