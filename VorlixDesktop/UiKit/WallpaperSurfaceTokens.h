#pragma once

#include "MacTerminalWallpaperScrim.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <optional>

class QJSEngine;
class QQmlEngine;

// Numbers that keep text over a wallpaper photo readable: the smallest
// darkening that reaches a contrast ratio of 4.5, scaled with the user's
// wallpaper transparency but never below that floor. Pure functions.
namespace WallpaperSurfaceTokens {

using Rgb = std::array<double, 3>;  // 0...255 per channel

enum class SurfaceRole {
    Card,
    Lane,
    ChartTrack,
    ChipOverlay,
    ControlField,
    ControlFieldOnBareBackdrop,
    BareBackdropInteraction,
};

enum class LightSurfaceRole { Page, SidebarChrome, SidebarBand };

constexpr double targetContrast = 4.5;

QString rawValue(SurfaceRole role);
std::optional<SurfaceRole> surfaceRoleFromRaw(const QString &raw);
double baseScrimOpacity(SurfaceRole role);

// The opaque dark fill of card glass and terminal scrims: 10, 14, 20.
const QColor &cardGlassDarkFill();
constexpr Rgb cardGlassDarkFillRgb{10.0, 14.0, 20.0};

// Negative or not-a-number becomes 0, above 1 becomes 1.
double clamp01(double value);

double cardGlassRelLum(double red, double green, double blue);
double contrastRatio(double a, double b);
Rgb photoColor(double luminance);

double islandScrimCrossover(double photoLuminance);
double terminalScrimCrossover(double photoLuminance);
Rgb cardGlassSurface(double photoLuminance, double fillScrim);
double cardGlassScrimCrossover(double photoLuminance);

double scaledTint(double base, double floor, double transparency);
double scrim(SurfaceRole role, std::optional<double> luminance, double transparency);

// The light scheme's page: the faintest wash of the canvas colour on which
// muted text reads at 4.5:1 even where the photo under it is black.
double lightPageWash();

// Light-scheme wash of the wallpaper-adaptive surface: base and floor per role.
double lightRoleBase(LightSurfaceRole role);
double lightRoleFloor(LightSurfaceRole role);

// The backdrop dim multiplier derived from a transparency setting.
double dimAmount(double transparency);

} // namespace WallpaperSurfaceTokens

// The wallpaper surface numbers for QML. Roles are given by their raw names
// ("card", "lane", …; light roles "page", "sidebarChrome", "sidebarBand");
// a luminance is a number, or undefined when unknown.
class SurfaceTokensBridge : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(WallpaperSurfaceTokens)
    QML_SINGLETON
    Q_PROPERTY(QColor cardGlassDarkFill READ cardGlassDarkFill CONSTANT)
public:
    static SurfaceTokensBridge *create(QQmlEngine *, QJSEngine *) { return new SurfaceTokensBridge; }

    QColor cardGlassDarkFill() const;

    Q_INVOKABLE double scrim(const QString &role, const QVariant &luminance, double transparency) const;
    Q_INVOKABLE double scaledTint(double base, double floor, double transparency) const;
    Q_INVOKABLE double islandScrimCrossover(double luminance) const;
    Q_INVOKABLE double cardGlassScrimCrossover(double luminance) const;
    Q_INVOKABLE double terminalScrimCrossover(double luminance) const;
    Q_INVOKABLE double dimAmount(double transparency) const;
    // The gradient of a wallpaper backdrop; `overrideFlatOpacity` a number
    // for a flat scrim, else undefined.
    Q_INVOKABLE MacTerminalWallpaperScrim backdropScrim(const QVariant &luminance, double dimAmount,
                                                        bool appliesTerminalTextFloor,
                                                        const QVariant &overrideFlatOpacity) const;

    // Tint opacity of the dark wallpaper card glass: base 0.62 over the
    // crossover floor shifted to 0.55 at full luminance (unknown counts as 1).
    Q_INVOKABLE double cardGlassTintOpacity(const QVariant &luminance, double transparency) const;
    // Black opacity behind a wallpaper island (0.55 when the luminance is unknown).
    Q_INVOKABLE double islandScrimOpacity(const QVariant &luminance, double transparency) const;
    // Light-scheme wash of the wallpaper-adaptive surface for a light role.
    Q_INVOKABLE double lightWashOpacity(const QString &lightRole, const QVariant &luminance, double transparency) const;
};
