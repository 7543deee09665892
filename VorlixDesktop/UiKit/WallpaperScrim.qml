import QtQuick
import Vorlix.UiKit

// A black layer whose opacity follows a surface role, the photo's luminance
// and the stored wallpaper transparency.
Rectangle {
    property string role: "card"
    readonly property real scrimOpacity: WallpaperSurfaceTokens.scrim(
        role, WallpaperEnvironment.luminance, WallpaperPreferences.transparency)
    color: Qt.rgba(0, 0, 0, scrimOpacity)
}
