import QtQuick
import Vorlix.UiKit

// A layer of the backdrop tint behind the sidebar's list on a bare wallpaper
// (light scheme), leaving the top 39 points uncovered.
Item {
    id: overlay
    property real floorOpacity: 0.72
    enabled: false

    Rectangle {
        objectName: "floorTint"
        anchors.fill: parent
        anchors.topMargin: 39
        color: VovevColor.opacity(WallpaperSurfaceTokens.cardGlassDarkFill, overlay.floorOpacity)
    }
}
