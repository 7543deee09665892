import QtQuick
import Vorlix.UiKit

// A darkened, outlined island behind a group of controls on a wallpaper (in
// the light scheme a wash of the canvas colour, so dark text stays readable).
// Inactive, it draws nothing.
Item {
    id: island
    property bool active: true
    property real cornerRadius: 0
    readonly property real scrimOpacity: WallpaperSurfaceTokens.islandScrimOpacity(
        WallpaperEnvironment.luminance, WallpaperPreferences.transparency)
    visible: active

    Rectangle {
        objectName: "islandFill"
        anchors.fill: parent
        radius: island.cornerRadius
        color: VovevTheme.dark ? Qt.rgba(0, 0, 0, island.scrimOpacity) : VovevColor.opacity(VovevTheme.base, island.scrimOpacity)
    }
    Rectangle {
        objectName: "islandBorder"
        anchors.fill: parent
        radius: island.cornerRadius
        color: "transparent"
        border.width: 1.5
        border.color: VovevTheme.hairlineOnWallpaper
    }
}
