import QtQuick
import Vorlix.UiKit

// The card surface over a wallpaper: a flat 55 % wash of the canvas in the
// light scheme; in the dark scheme dark glass whose tint strengthens over
// bright photos and with the stored wallpaper transparency.
Item {
    id: glass
    property real cornerRadius: 0
    readonly property bool darkLook: VovevTheme.dark
    readonly property real darkTintOpacity: WallpaperSurfaceTokens.cardGlassTintOpacity(
        WallpaperEnvironment.luminance, WallpaperPreferences.transparency)
    clip: true

    Rectangle {
        objectName: "lightWash"
        anchors.fill: parent
        visible: !glass.darkLook
        radius: glass.cornerRadius
        color: VovevColor.opacity(VovevTheme.base, 0.55)
    }
    Item {
        anchors.fill: parent
        visible: glass.darkLook
        VovevTheme.scheme: VovevTheme.Dark
        GlassMaterial { anchors.fill: parent }
        Rectangle {
            objectName: "darkTint"
            anchors.fill: parent
            radius: glass.cornerRadius
            color: VovevColor.opacity(WallpaperSurfaceTokens.cardGlassDarkFill, glass.darkTintOpacity)
        }
        VovevSheen { anchors.fill: parent; cornerRadius: glass.cornerRadius }
    }
}
