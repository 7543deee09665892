import QtQuick
import Vorlix.UiKit

// A darkened, outlined island behind a group of controls on a wallpaper.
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
        color: Qt.rgba(0, 0, 0, island.scrimOpacity)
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
