import QtQuick
import Vorlix.UiKit

// A surface that stays legible over a wallpaper: dark glass with the caller's
// tint in the dark scheme, a wash of the canvas colour in the light scheme
// whose strength follows the role, the photo's luminance and the stored
// wallpaper transparency.
Item {
    id: surface
    property color tint: VovevTheme.base
    property real tintOpacity: 0.6
    property real cornerRadius: 0
    property bool sheen: true
    property string lightRole: "page"
    readonly property bool darkLook: VovevTheme.dark
    readonly property real lightOpacity: WallpaperSurfaceTokens.lightWashOpacity(
        lightRole, WallpaperEnvironment.luminance, WallpaperPreferences.transparency)
    clip: true

    Rectangle {
        objectName: "lightWash"
        anchors.fill: parent
        visible: !surface.darkLook
        radius: surface.cornerRadius
        color: VovevColor.opacity(VovevTheme.base, surface.lightOpacity)
    }
    Item {
        anchors.fill: parent
        visible: surface.darkLook
        VovevTheme.scheme: VovevTheme.Dark
        GlassMaterial { anchors.fill: parent }
        Rectangle {
            objectName: "darkTint"
            anchors.fill: parent
            radius: surface.cornerRadius
            color: VovevColor.opacity(surface.tint, surface.tintOpacity)
        }
        VovevSheen { anchors.fill: parent; visible: surface.sheen; cornerRadius: surface.cornerRadius }
    }
}
