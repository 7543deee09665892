#pragma once

#include "ThemedColor.h"

#include <QString>

class UserDefaults;

// The design tokens' colours: one light and dark pair per token, built once.
// Views read them through the VovevTheme attached properties.
#define VOVEV_COLOR_TOKENS(X)                                                                      \
    X(base) X(flatChromeFill) X(panel) X(panelLight) X(terminalCanvasFill) X(scrim)                \
    X(edgeHighlight) X(hairline) X(sidebarDetailSeparatorColor) X(hoverFill) X(pressedFill)        \
    X(chipFill) X(wallpaperChipFill) X(controlChipFill) X(controlChipText) X(controlChipBorder)    \
    X(iconMuted) X(running) X(reconnecting) X(statusOk) X(statusWarn) X(statusErr) X(statusInfo)   \
    X(textPrimary) X(textMuted) X(agentCodex) X(agentGemini) X(agentCursor) X(agentShell)          \
    X(agentAgy) X(agentCodebuddy) X(agentOpencode) X(textPrimaryOnWallpaper)                       \
    X(textSecondaryOnWallpaper) X(textMutedOnWallpaper) X(hairlineOnWallpaper)                     \
    X(sidebarChromeTextOnWallpaper) X(sidebarChromeMutedTextOnWallpaper)                          \
    X(sidebarChromeControlBorderOnWallpaper) X(textPrimaryOnDarkWallpaperIsland)                   \
    X(textMutedOnDarkWallpaperIsland) X(textMutedTitleOnWallpaperDark) X(systemGreen)              \
    X(systemOrange) X(systemOrangeText) X(controlEdge)

namespace VovevPalette {

#define VOVEV_DECLARE_TOKEN(name) const ThemedColor &name();
VOVEV_COLOR_TOKENS(VOVEV_DECLARE_TOKEN)
#undef VOVEV_DECLARE_TOKEN

// The shared palette token behind `scrim`.
const ThemedColor &bgScrim();

// A token by name, for tools and tests; an unknown name gives transparent.
ThemedColor token(const QString &name);

// Opacity of the terminal canvas fill over a terminal wallpaper, from the
// stored terminal background transparency (read on every call).
double terminalCanvasScrimOpacity(const UserDefaults &defaults);
double terminalCanvasScrimOpacity();

constexpr int motionDurationMs = 180;
constexpr int pulseDurationMs = 1100;
constexpr int dropRegionDash = 8;
constexpr int dropRegionGap = 5;

} // namespace VovevPalette
