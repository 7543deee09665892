import QtQuick
import Vorlix.UiKit

// The band behind a page or pane header: the flat chrome fill on the plain
// backdrop, an adaptive dark band over a wallpaper in the dark scheme, nothing
// over a wallpaper in the light scheme; optionally a 1-point top highlight.
Item {
    id: band
    property bool onWallpaper: WallpaperEnvironment.active
    property bool edgeHighlight: false
    readonly property real bandOpacity: WallpaperSurfaceTokens.scaledTint(0.62, 0.38, WallpaperPreferences.transparency)

    Rectangle {
        objectName: "chromeFill"
        anchors.fill: parent
        visible: !band.onWallpaper
        color: VovevTheme.flatChromeFill
    }
    WallpaperAdaptiveSurface {
        anchors.fill: parent
        visible: band.onWallpaper && VovevTheme.dark
        tint: VovevTheme.base
        tintOpacity: band.bandOpacity
        cornerRadius: 0
        sheen: true
        lightRole: "sidebarBand"
    }
    Rectangle {
        objectName: "edgeHighlight"
        anchors.top: parent.top
        width: parent.width
        height: 1
        visible: band.edgeHighlight
        color: VovevTheme.edgeHighlight
    }
}
