/*
 * Turns an older dim amount into a transparency by trying candidates and keeping the one whose
 * scrim strength is nearest, then copies a transparency into the terminal's own key. On one store,
 * migrateIfNeeded() has to run before seedTerminalAxisIfNeeded(): seeding reads the key that
 * migration writes, and finds nothing to copy if it comes first.
 */
#include "MacWallpaperTransparency.h"

#include <DesktopIsolationCore/UserDefaults.h>

#include <algorithm>
#include <cmath>

namespace MacWallpaperTransparency {

namespace {

double bounded(double value, double low, double high)
{
    // NaN fails both comparisons and would pass through min and max unchanged, so it is caught
    // first.
    if (std::isnan(value))
        return low;
    return std::min(std::max(value, low), high);
}

// The store's own reading of a number: anything that is not one reads as 0.
double storedNumber(const UserDefaults &defaults, const QString &key)
{
    bool ok = false;
    const double value = defaults.value(key).toDouble(&ok);
    return ok ? value : 0.0;
}

} // namespace

double migrate(double oldDimAmount, std::optional<double> luminance)
{
    // An unknown luminance is treated as a dark picture.
    const bool bright = luminance && *luminance > brightLuminance;
    const double maxScrim = bright ? brightMaxScrim : dimMaxScrim;
    const double target = bounded(oldDimAmount * maxScrim, 0.0, scrimCeiling);
    double best = lowestTransparency;
    double bestDistance = INFINITY;
    for (double t = lowestTransparency; t <= highestTransparency; t += 0.01) {
        // The factor is 1 at t = 0.6, so an old dim of 1 on a dark picture (target 0.52) ends at
        // about 0.6.
        const double factor = bounded((0.6 - t) * 1.25 + 1.0, 0.4, 1.6);
        const double distance = std::abs(bounded(factor * maxScrim, 0.0, scrimCeiling) - target);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = t;
        }
    }
    return best;
}

std::optional<double> migrateIfNeeded(UserDefaults &defaults, std::optional<double> luminance)
{
    if (defaults.contains(transparencyKey) || !defaults.contains(dimKey))
        return std::nullopt;
    const double transparency = migrate(storedNumber(defaults, dimKey), luminance);
    defaults.setValue(transparencyKey, transparency);
    return transparency;
}

std::optional<double> seedTerminalAxisIfNeeded(UserDefaults &defaults)
{
    if (defaults.contains(terminalTransparencyKey) || !defaults.contains(transparencyKey))
        return std::nullopt;
    const double seeded =
        bounded(storedNumber(defaults, transparencyKey), lowestTransparency, highestTransparency);
    defaults.setValue(terminalTransparencyKey, seeded);
    return seeded;
}

} // namespace MacWallpaperTransparency
