#pragma once

#include "AnsiThemedColor.h"

// Keeps 24-bit colours readable on the transcript canvas (WCAG 2 relative
// luminance and contrast ratio).
namespace AnsiContrast {

// The light canvas (0.97, 0.97, 0.98) and the dark canvas (0.11, 0.11, 0.118).
inline constexpr double lightCanvasLuminance = 0.9346950799088632;
inline constexpr double darkCanvasLuminance = 0.011746611358276456;

// Components 0.0 to 1.0 (sRGB).
double relativeLuminance(double r, double g, double b);
double relativeLuminance(const AnsiRgb &color);
// (lighter + 0.05) / (darker + 0.05).
double contrastRatio(double luminanceA, double luminanceB);

// At least 3:1 against the dark canvas, lifting toward white when needed; a
// plain colour. Components are clamped to 0–255.
AnsiThemedColor darkCanvasTrueColor(long long r, long long g, long long b);
// The input on dark; on light, darkened toward black until it reaches 4.5:1
// against the light canvas.
AnsiThemedColor themeAwareTrueColor(long long r, long long g, long long b);

} // namespace AnsiContrast
