/*
 * Measures luminance and shifts a 24-bit colour far enough to reach a fixed contrast with a
 * canvas. Both conversions turn the wanted ratio into a luminance limit, keep a colour that
 * already meets it, and otherwise bisect a blend toward white or black. The bisection relies on
 * luminance changing in one direction along the blend.
 */
#include "AnsiContrast.h"

#include <algorithm>
#include <cmath>

namespace {

// Fourteen halvings narrow the blend factor to 1/16384, finer than one 8-bit colour step of 1/255.
constexpr int kBisectionSteps = 14;

double linearised(double c)
{
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

AnsiRgb scaledComponents(long long r, long long g, long long b)
{
    auto unit = [](long long v) { return double(std::clamp<long long>(v, 0, 255)) / 255.0; };
    return {unit(r), unit(g), unit(b)};
}

} // namespace

namespace AnsiContrast {

double relativeLuminance(double r, double g, double b)
{
    return 0.2126 * linearised(r) + 0.7152 * linearised(g) + 0.0722 * linearised(b);
}

double relativeLuminance(const AnsiRgb &color)
{
    return relativeLuminance(color.red, color.green, color.blue);
}

double contrastRatio(double luminanceA, double luminanceB)
{
    const double lighter = std::max(luminanceA, luminanceB);
    const double darker = std::min(luminanceA, luminanceB);
    return (lighter + 0.05) / (darker + 0.05);
}

AnsiThemedColor darkCanvasTrueColor(long long r, long long g, long long b)
{
    const AnsiRgb c = scaledComponents(r, g, b);
    // The contrast formula solved for the lighter side at 3:1: (0.0117 + 0.05) * 3 - 0.05 is about
    // 0.135.
    const double target = (darkCanvasLuminance + 0.05) * 3.0 - 0.05;
    if (relativeLuminance(c) >= target)
        return AnsiThemedColor::plain(c);
    auto candidate = [&c](double t) {
        return AnsiRgb{c.red + (1 - c.red) * t, c.green + (1 - c.green) * t, c.blue + (1 - c.blue) * t};
    };
    double low = 0;
    double high = 1;
    for (int step = 0; step < kBisectionSteps; ++step) {
        const double mid = (low + high) / 2;
        if (relativeLuminance(candidate(mid)) < target)
            low = mid;
        else
            high = mid;
    }
    // high starts at white and moves only to points that meet the target, so this end never falls
    // short.
    return AnsiThemedColor::plain(candidate(high));
}

AnsiThemedColor themeAwareTrueColor(long long r, long long g, long long b)
{
    const AnsiRgb c = scaledComponents(r, g, b);
    // Here the canvas is the lighter side, so the limit is a maximum: 0.9847 / 4.5 - 0.05 is about
    // 0.169.
    const double target = (lightCanvasLuminance + 0.05) / 4.5 - 0.05;
    if (relativeLuminance(c) <= target)
        return AnsiThemedColor::themed(c, c);
    auto candidate = [&c](double s) { return AnsiRgb{c.red * s, c.green * s, c.blue * s}; };
    double good = 0;
    double bad = 1;
    for (int step = 0; step < kBisectionSteps; ++step) {
        const double mid = (good + bad) / 2;
        if (relativeLuminance(candidate(mid)) > target)
            bad = mid;
        else
            good = mid;
    }
    return AnsiThemedColor::themed(candidate(good), c);
}

} // namespace AnsiContrast
