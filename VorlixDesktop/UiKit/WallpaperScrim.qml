import QtQuick
import Vorlix.UiKit

// A black layer (in the light scheme a wash of the canvas colour) whose
// opacity follows a surface role, the photo's luminance and the stored
// wallpaper transparency.
Rectangle {
    property string role: "card"
    readonly property real scrimOpacity: WallpaperSurfaceTokens.scrim(
        role, WallpaperEnvironment.luminance, WallpaperPreferences.transparency)
    color: VovevTheme.dark ? Qt.rgba(0, 0, 0, scrimOpacity) : VovevColor.opacity(VovevTheme.base, scrimOpacity)
}
