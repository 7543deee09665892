/*
 * Computes how opaque scrims, glass fills and light washes have to be for text over a wallpaper
 * photo to stay readable. A crossover search finds the least opacity that reaches the target
 * contrast for a photo luminance; from it comes a floor, and scaledTint() moves a role's base
 * opacity with the user's transparency without going below that floor. Crossover results are kept
 * per thread. The bridge methods at the end convert loosely typed QML arguments and choose what
 * happens when the luminance or role is unknown.
 */
#include "WallpaperSurfaceTokens.h"

#include "VovevPalette.h"

#include <QHash>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <optional>

namespace WallpaperSurfaceTokens {

namespace {

struct RoleInfo {
    SurfaceRole role;
    const char *raw;
    double base;
};

constexpr RoleInfo roles[] = {
    {SurfaceRole::Card, "card", 0.55},
    {SurfaceRole::Lane, "lane", 0.10},
    {SurfaceRole::ChartTrack, "chartTrack", 0.55},
    {SurfaceRole::ChipOverlay, "chipOverlay", 0.65},
    {SurfaceRole::ControlField, "controlField", 0.32},
    {SurfaceRole::ControlFieldOnBareBackdrop, "controlFieldOnBareBackdrop", 0.16},
    {SurfaceRole::BareBackdropInteraction, "bareBackdropInteraction", 0.20},
};

const RoleInfo &info(SurfaceRole role)
{
    for (const auto &entry : roles) {
        if (entry.role == role)
            return entry;
    }
    // A role without a table row is treated as Card, so the Card row has to stay first.
    return roles[0];
}

double luminanceOf(const Rgb &c) { return cardGlassRelLum(c[0], c[1], c[2]); }

// White at half opacity over the background: black gives 127.5 per channel, and 255 stays 255.
Rgb halfWhiteOver(const Rgb &b) { return {0.5 * b[0] + 127.5, 0.5 * b[1] + 127.5, 0.5 * b[2] + 127.5}; }

// Smallest value in 0...1 for which `ratioAt` reaches the target contrast.
double bisect(const std::function<double(double)> &ratioAt)
{
    // If even full opacity misses the target there is nothing to search for, and full opacity is
    // the best answer.
    if (ratioAt(1.0) < targetContrast)
        return 1.0;
    double low = 0.0;
    double high = 1.0;
    // Forty halvings shrink the interval to 2^-40. Only values that met the target become high, so
    // the result errs on the readable side. The search relies on the contrast staying above the
    // target once reached; if 0 already meets it, the result is about 1e-12 rather than exactly 0.
    for (int i = 0; i < 40; ++i) {
        const double mid = (high + low) / 2.0;
        if (ratioAt(mid) >= targetContrast)
            high = mid;
        else
            low = mid;
    }
    return high;
}

// The crossovers are pure in the photo's luminance, each a search of some
// thousands of steps, and every card of a page asks with the same luminance:
// the answers for the last few luminances are kept.
double remembered(QHash<quint64, double> &answers, double luminance, const std::function<double()> &search)
{
    // Keyed by the exact bits of the double, so only identical luminances share an answer.
    const quint64 key = std::bit_cast<quint64>(luminance);
    if (const auto found = answers.constFind(key); found != answers.cend())
        return *found;
    // Bounds the table for photos that keep changing; the dropped answers are simply searched
    // again.
    if (answers.size() >= 64)
        answers.clear();
    const double value = search();
    answers.insert(key, value);
    return value;
}

double channelLinear(double c)
{
    const double s = c / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

} // namespace

QString rawValue(SurfaceRole role) { return QString::fromLatin1(info(role).raw); }

std::optional<SurfaceRole> surfaceRoleFromRaw(const QString &raw)
{
    for (const auto &entry : roles) {
        if (raw == QLatin1String(entry.raw))
            return entry.role;
    }
    return std::nullopt;
}

double baseScrimOpacity(SurfaceRole role) { return info(role).base; }

const QColor &cardGlassDarkFill()
{
    static const QColor color = QColor::fromRgb(10, 14, 20);
    return color;
}

double clamp01(double value)
{
    // The negated test also sends NaN to 0, which a plain value < 0.0 would let through.
    if (!(value >= 0.0))
        return 0.0;
    return std::min(value, 1.0);
}

double cardGlassRelLum(double red, double green, double blue)
{
    return 0.2126 * channelLinear(red) + 0.7152 * channelLinear(green) + 0.0722 * channelLinear(blue);
}

// The order of the arguments does not matter. White against black gives 1.05 / 0.05 = 21.
double contrastRatio(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

Rgb photoColor(double luminance)
{
    // The photo is modelled as a slightly bluish grey, darkened to 78 percent: luminance 1 gives
    // 198.9 before the offsets, so about 201.1, 202.0 and 203.3.
    const double g = clamp01(luminance) * 255.0 * 0.78;
    return {g + 2.2, g + 3.0800000000000005, g + 4.4};
}

double islandScrimCrossover(double photoLuminance)
{
    // One table per thread makes a lock unnecessary. Each crossover function needs its own table,
    // because the key holds only the luminance and not which search produced the answer.
    thread_local QHash<quint64, double> answers;
    return remembered(answers, photoLuminance, [&] {
        const Rgb photo = photoColor(photoLuminance);
        return bisect([&](double s) {
            // Black at opacity s over the photo, measured against half-white text on that same
            // result.
            const Rgb b{(1 - s) * photo[0], (1 - s) * photo[1], (1 - s) * photo[2]};
            return contrastRatio(luminanceOf(halfWhiteOver(b)), luminanceOf(b));
        });
    });
}

double terminalScrimCrossover(double photoLuminance)
{
    thread_local QHash<quint64, double> answers;
    return remembered(answers, photoLuminance, [&] {
        const double g = clamp01(photoLuminance) * 255.0;
        const double white = cardGlassRelLum(255, 255, 255);
        return bisect([&](double s) {
            // Here the scrim is the dark fill 10, 14, 20 instead of black, the photo is a plain
            // grey without the 78 percent darkening, and the text is full white.
            const Rgb b{s * 10 + (1 - s) * g, s * 14 + (1 - s) * g, s * 20 + (1 - s) * g};
            return contrastRatio(white, luminanceOf(b));
        });
    });
}

Rgb cardGlassSurface(double photoLuminance, double fillScrim)
{
    // Shifts the island crossover so that a photo of luminance 1 gets exactly 0.55; other
    // luminances keep their distance from it. The dark fill is then laid over the already dimmed
    // photo.
    const double s = clamp01(islandScrimCrossover(photoLuminance) + (0.55 - islandScrimCrossover(1.0)));
    const Rgb photo = photoColor(photoLuminance);
    Rgb out{};
    for (int i = 0; i < 3; ++i)
        out[i] = fillScrim * cardGlassDarkFillRgb[i] + (1 - fillScrim) * (1 - s) * photo[i];
    return out;
}

double cardGlassScrimCrossover(double photoLuminance)
{
    thread_local QHash<quint64, double> answers;
    return remembered(answers, photoLuminance, [&] {
        return bisect([&](double f) {
            const Rgb c = cardGlassSurface(photoLuminance, f);
            return contrastRatio(luminanceOf(halfWhiteOver(c)), luminanceOf(c));
        });
    });
}

double scaledTint(double base, double floor, double transparency)
{
    // Transparency 0.7 gives x = 0.875 and factor 1, hence the base itself. With base 0.55 and
    // floor 0.30, transparency 0.6 gives x = 1, factor 1.143 and about 0.586, while 1.08 or more
    // gives factor 0 and the floor. Both branches of the factor meet at 1, so there is no jump.
    // NaN ends at 0.4 and so at the floor.
    double x = (0.6 - transparency) * 1.25 + 1.0;
    if (!(x >= 0.4))
        x = 0.4;
    x = std::min(x, 1.6);
    const double factor = x <= 0.875 ? std::max((x - 0.4) / 0.475, 0.0) : x / 0.875;
    double r = floor + (base - floor) * factor;
    // Needed when the floor lies above the base: the difference is then negative and a larger
    // factor would push the result below the floor.
    if (r < floor)
        r = floor;
    return std::min(r, 1.0);
}

double scrim(SurfaceRole role, std::optional<double> luminance, double transparency)
{
    const double b = baseScrimOpacity(role);
    if (!luminance)
        return b;
    // At luminance 1 the two crossovers cancel and the floor equals the base, so transparency has
    // no effect there. A photo whose crossover is 0.2 lower gets a floor 0.2 lower, but not below
    // 0.
    const double fl = clamp01(islandScrimCrossover(*luminance) + (b - islandScrimCrossover(1.0)));
    return scaledTint(b, fl, transparency);
}

double lightPageWash()
{
    // Searched once per process. The wash is the palette's light base at opacity a over black, and
    // the least a that keeps muted text at the target contrast is taken.
    static const double wash = [] {
        const QColor base = VovevPalette::base().light;
        const QColor muted = VovevPalette::textMuted().light;
        const double text = cardGlassRelLum(muted.red(), muted.green(), muted.blue());
        return bisect([&](double a) {
            return contrastRatio(text, cardGlassRelLum(a * base.red(), a * base.green(), a * base.blue()));
        });
    }();
    return wash;
}

double lightRoleBase(LightSurfaceRole role)
{
    switch (role) {
    case LightSurfaceRole::Page: return lightPageWash();
    case LightSurfaceRole::SidebarChrome: return 0.72;
    case LightSurfaceRole::SidebarBand: return 0.79;
    }
    return 0.30;
}

double lightRoleFloor(LightSurfaceRole role)
{
    // For Page the floor equals the base, so scaledTint() returns the same wash at every
    // transparency.
    return role == LightSurfaceRole::Page ? lightPageWash() : 0.565;
}

double dimAmount(double transparency)
{
    // The same curve as in scaledTint(), used directly as a multiplier: 0.6 gives 1, 0.7 gives
    // 0.875, and the result stays within 0.4 to 1.6.
    const double x = (0.6 - transparency) * 1.25 + 1.0;
    if (!(x >= 0.4))
        return 0.4;
    return std::min(x, 1.6);
}

} // namespace WallpaperSurfaceTokens

namespace WST = WallpaperSurfaceTokens;

namespace {

// Reads any optional number from QML, and backdropScrim() uses it for the flat opacity override
// too. Undefined, null and non-numeric values mean "not known".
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
    // An unrecognised name silently becomes Page, unlike an unknown role in scrim(), which logs a
    // warning.
    return WST::LightSurfaceRole::Page;
}

double islandAtOne()
{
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
    return MacTerminalWallpaperScrim::forBackdrop(luminanceOf(luminance), dimAmount, appliesTerminalTextFloor,
                                                  luminanceOf(overrideFlatOpacity));
}

double SurfaceTokensBridge::cardGlassTintOpacity(const QVariant &luminance, double transparency) const
{
    // An unknown luminance counts as the brightest photo. The crossovers then cancel and the floor
    // is 0.55, so the tint still follows transparency: 0.7 gives 0.62.
    const double l = luminanceOf(luminance).value_or(1.0);
    const double floor = WST::clamp01(WST::cardGlassScrimCrossover(l) + (0.55 - cardAtOne()));
    return WST::scaledTint(0.62, floor, transparency);
}

double SurfaceTokensBridge::islandScrimOpacity(const QVariant &luminance, double transparency) const
{
    const auto l = luminanceOf(luminance);
    // Without a luminance the base is returned as it is and transparency is ignored, unlike in
    // cardGlassTintOpacity().
    if (!l)
        return 0.55;
    const double floor = WST::clamp01(WST::islandScrimCrossover(*l) + (0.55 - islandAtOne()));
    return WST::scaledTint(0.55, floor, transparency);
}

double SurfaceTokensBridge::lightWashOpacity(const QString &lightRoleName, const QVariant &luminance,
                                             double transparency) const
{
    const auto role = lightRole(lightRoleName);
    // Only whether a luminance is known matters here; its value does not enter the result.
    if (!luminanceOf(luminance))
        return WST::lightRoleBase(role);
    return WST::scaledTint(WST::lightRoleBase(role), WST::lightRoleFloor(role), transparency);
}
