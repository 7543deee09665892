/*
 * Translates loosely typed QML arguments into calls on WallpaperSurfaceTokens and
 * MacTerminalWallpaperScrim. Role names become enum values and variants become optional numbers
 * through luminanceOf(), so an unset or unreadable value arrives as unknown. Some methods only
 * forward; the card, island and light-wash opacities choose their base, floor and unknown case
 * here. The object has no state of its own, so calls may come in any order.
 */
#include "SurfaceTokensBridge.h"

#include "WallpaperSurfaceTokens.h"

#include <cmath>
#include <optional>

namespace WST = WallpaperSurfaceTokens;

namespace {

// Undefined, null and non-numeric values give nullopt; a numeric string such as "0.4" still
// converts.
std::optional<double> luminanceOf(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    bool ok = false;
    const double l = value.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return l;
}

WST::LightSurfaceRole lightRole(const QString &name)
{
    if (name == QLatin1String("sidebarChrome"))
        return WST::LightSurfaceRole::SidebarChrome;
    if (name == QLatin1String("sidebarBand"))
        return WST::LightSurfaceRole::SidebarBand;
    // An unrecognised name also lands here, without a warning.
    return WST::LightSurfaceRole::Page;
}

double islandAtOne()
{
    // Kept after the first call, as islandScrimOpacity() subtracts the same reference each time.
    static const double value = WST::islandScrimCrossover(1.0);
    return value;
}

double cardAtOne()
{
    static const double value = WST::cardGlassScrimCrossover(1.0);
    return value;
}

} // namespace

QColor SurfaceTokensBridge::cardGlassDarkFill() const { return WST::cardGlassDarkFill(); }

double SurfaceTokensBridge::scrim(const QString &role, const QVariant &luminance, double transparency) const
{
    const auto parsed = WST::surfaceRoleFromRaw(role);
    if (!parsed) {
        // A mistyped role still gets a usable number, the card's base opacity, and leaves a trace
        // in the log.
        qWarning("WallpaperSurfaceTokens: unknown surface role");
        return WST::baseScrimOpacity(WST::SurfaceRole::Card);
    }
    return WST::scrim(*parsed, luminanceOf(luminance), transparency);
}

double SurfaceTokensBridge::scaledTint(double base, double floor, double transparency) const
{
    return WST::scaledTint(base, floor, transparency);
}

double SurfaceTokensBridge::islandScrimCrossover(double luminance) const { return WST::islandScrimCrossover(luminance); }
double SurfaceTokensBridge::cardGlassScrimCrossover(double luminance) const { return WST::cardGlassScrimCrossover(luminance); }
double SurfaceTokensBridge::terminalScrimCrossover(double luminance) const { return WST::terminalScrimCrossover(luminance); }
double SurfaceTokensBridge::dimAmount(double transparency) const { return WST::dimAmount(transparency); }

MacTerminalWallpaperScrim SurfaceTokensBridge::backdropScrim(const QVariant &luminance, double dimAmount,
                                                             bool appliesTerminalTextFloor,
                                                             const QVariant &overrideFlatOpacity) const
{
    // luminanceOf() serves as a plain number parser for the override too.
    return MacTerminalWallpaperScrim::forBackdrop(luminanceOf(luminance), dimAmount, appliesTerminalTextFloor,
                                                  luminanceOf(overrideFlatOpacity));
}

double SurfaceTokensBridge::cardGlassTintOpacity(const QVariant &luminance, double transparency) const
{
    const double l = luminanceOf(luminance).value_or(1.0);
    // At luminance 1 the two crossovers cancel and the floor is 0.55; a crossover 0.1 below the
    // reference gives 0.45. The clamp keeps the shifted value a valid opacity.
    const double floor = WST::clamp01(WST::cardGlassScrimCrossover(l) + (0.55 - cardAtOne()));
    return WST::scaledTint(0.62, floor, transparency);
}

double SurfaceTokensBridge::islandScrimOpacity(const QVariant &luminance, double transparency) const
{
    const auto l = luminanceOf(luminance);
    // Unknown luminance skips the transparency scaling, unlike the card tint, which carries on
    // with 1.0.
    if (!l)
        return 0.55;
    const double floor = WST::clamp01(WST::islandScrimCrossover(*l) + (0.55 - islandAtOne()));
    return WST::scaledTint(0.55, floor, transparency);
}

double SurfaceTokensBridge::lightWashOpacity(const QString &lightRoleName, const QVariant &luminance,
                                             double transparency) const
{
    const auto role = lightRole(lightRoleName);
    // Luminance matters here only by being known; its value does not enter the formula.
    if (!luminanceOf(luminance))
        return WST::lightRoleBase(role);
    return WST::scaledTint(WST::lightRoleBase(role), WST::lightRoleFloor(role), transparency);
}
