#pragma once

#include <QMetaType>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The darkening gradient over a wallpaper backdrop: its opacity at the top
// and bottom edge, from the photo's luminance (a bright photo gets more) and
// the dim amount of the user's transparency setting. Behind terminal text the
// bottom never falls below the floor that keeps white text readable on the
// photo. Pure.
class MacTerminalWallpaperScrim {
    Q_GADGET
    QML_VALUE_TYPE(wallpaperScrim)
    Q_PROPERTY(double top MEMBER top)
    Q_PROPERTY(double bottom MEMBER bottom)
public:
    double top = 0;
    double bottom = 0;

    // Without the terminal-text floor.
    static MacTerminalWallpaperScrim opacities(std::optional<double> luminance, double dimAmount);
    // With the floor, when the luminance is known.
    static MacTerminalWallpaperScrim flooredOpacities(std::optional<double> luminance, double dimAmount);
    // What a backdrop draws: a flat override wins, else floored or not.
    static MacTerminalWallpaperScrim forBackdrop(std::optional<double> luminance, double dimAmount,
                                                 bool appliesTerminalTextFloor,
                                                 std::optional<double> overrideFlatOpacity);

    bool operator==(const MacTerminalWallpaperScrim &) const = default;
};

Q_DECLARE_METATYPE(MacTerminalWallpaperScrim)
