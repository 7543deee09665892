#pragma once

#include <cstdint>
#include <optional>

// The number of terminal columns that fit a canvas: whole glyphs of the given
// width, kept between minCols and maxCols.
namespace FitWidth {

inline constexpr int64_t minCols = 40;
inline constexpr int64_t maxCols = 400;

// None unless both widths are greater than 0.
std::optional<int64_t> cols(double canvasWidth, double charWidth);

} // namespace FitWidth
