/*
 * Turns a photo's luminance and a dim amount into the top and bottom opacities of a darkening
 * gradient. The floored pair starts from the plain pair and can only raise its bottom, and
 * forBackdrop chooses between those two and a flat override. Nothing is kept between calls.
 */
#include "MacTerminalWallpaperScrim.h"

#include "WallpaperSurfaceTokens.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double scrimCap = 0.92;
constexpr double textFloorAtWhite = 0.565;

// Within 0...0.92; not a number counts as 0.
double capped(double value)
{
    return value >= 0 ? std::min(value, scrimCap) : 0.0;
}

} // namespace

MacTerminalWallpaperScrim MacTerminalWallpaperScrim::opacities(std::optional<double> luminance, double dimAmount)
{
    // An unknown luminance takes the lower factors, as does exactly 0.55. With a bright photo, a
    // dim amount of 1 gives 0.72 and 0.55; at 1.5 the top would be 1.08 and is held at 0.92.
    const bool bright = luminance && *luminance > 0.55;
    return {capped(dimAmount * (bright ? 0.72 : 0.52)), capped(dimAmount * (bright ? 0.55 : 0.38))};
}

MacTerminalWallpaperScrim MacTerminalWallpaperScrim::flooredOpacities(std::optional<double> luminance,
                                                                      double dimAmount)
{
    MacTerminalWallpaperScrim scrim = opacities(luminance, dimAmount);
    if (luminance) {
        // At luminance 1.0 the two crossover terms cancel, leaving a floor of 0.565.
        const double floor = capped(WallpaperSurfaceTokens::terminalScrimCrossover(*luminance) + textFloorAtWhite
                                    - WallpaperSurfaceTokens::terminalScrimCrossover(1.0));
        scrim.bottom = std::max(scrim.bottom, floor);
    }
    return scrim;
}

MacTerminalWallpaperScrim MacTerminalWallpaperScrim::forBackdrop(std::optional<double> luminance, double dimAmount,
                                                                 bool appliesTerminalTextFloor,
                                                                 std::optional<double> overrideFlatOpacity)
{
    // The override is used as given, without the 0.92 cap.
    if (overrideFlatOpacity)
        return {*overrideFlatOpacity, *overrideFlatOpacity};
    return appliesTerminalTextFloor ? flooredOpacities(luminance, dimAmount) : opacities(luminance, dimAmount);
}
