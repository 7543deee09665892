/*
 * Picks colours by contrast ratio. The two glass functions step an accent toward white or black
 * until a test passes on their surfaces, both plain and under a badge fill, while textOn chooses
 * between two fixed text colours. All of them rest on the same luminance and ratio helpers.
 */
#include "ReadableAccent.h"

#include "VovevColor.h"
#include "VovevPalette.h"
#include "WallpaperSurfaceTokens.h"

#include <algorithm>
#include <cmath>

namespace {

// The WCAG relative luminance, 0 for black to 1 for white: each sRGB channel is made linear before
// weighting. Alpha plays no part.
double luminance(const QColor &color)
{
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

// Runs from 1 for equal luminances to 21 for black on white; the order of the arguments doesn't
// matter.
double ratio(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// An `amount` of 1 gives `top`, 0 gives `under`. The result is opaque, whatever alpha the inputs
// carry.
QColor mix(const QColor &top, const QColor &under, double amount)
{
    return QColor::fromRgbF(float(top.redF() * amount + under.redF() * (1 - amount)),
                            float(top.greenF() * amount + under.greenF() * (1 - amount)),
                            float(top.blueF() * amount + under.blueF() * (1 - amount)));
}

// The first of fifty steps from `accent` toward `end` that `reads`; `end` when none does.
template<typename Reads>
QColor firstReading(const QColor &accent, const QColor &end, const Reads &reads)
{
    // Step 0 is the accent itself, so one that already reads keeps its hue and lightness; step 10
    // is a fifth of the way to `end`.
    for (int step = 0; step <= 50; ++step) {
        const QColor moved = mix(end, accent, step / 50.0);
        if (reads(moved))
            return moved;
    }
    return end;
}

} // namespace

namespace ReadableAccent {

QColor onDarkGlass(const QColor &accent)
{
    constexpr double wanted = 4.5;
    constexpr double badgeFill = 0.14;
    // The lightest surfaces of the dark scheme.
    const QColor glasses[] = {VovevPalette::panelLight().dark, VovevPalette::controlChipFill().dark};
    const auto reads = [&](const QColor &color) {
        // The badge fill is tinted with the candidate colour, so it is mixed anew for each step.
        return std::all_of(std::begin(glasses), std::end(glasses), [&](const QColor &glass) {
            return ratio(color, glass) >= wanted && ratio(color, mix(color, glass, badgeFill)) >= wanted;
        });
    };
    return firstReading(accent, QColor(Qt::white), reads);
}

QColor onLightGlass(const QColor &accent)
{
    constexpr double wanted = 4.5;
    constexpr double badgeFill = 0.14;
    const QColor page = mix(VovevPalette::base().light, QColor(Qt::black), WallpaperSurfaceTokens::lightPageWash());
    const auto reads = [&](const QColor &color) {
        return ratio(color, page) >= wanted && ratio(color, mix(color, page, badgeFill)) >= wanted;
    };
    return firstReading(accent, QColor(Qt::black), reads);
}

QColor textOn(const QColor &fill)
{
    const QColor white(Qt::white);
    const QColor dark(0x1b, 0x24, 0x30);
    if (ratio(white, fill) >= 4.5)
        return white;
    // Reached only when white falls short of 4.5. On pure yellow white gets about 1.07 and the
    // dark colour about 14.6, so dark wins; a tie goes to white.
    return ratio(dark, fill) > ratio(white, fill) ? dark : white;
}

} // namespace ReadableAccent

QColor VovevColor::textOn(const QColor &fill) const
{
    return ReadableAccent::textOn(fill);
}
