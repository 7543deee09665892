import QtQuick
import Vorlix.UiKit

// The blurred wallpaper photo filling its space (cropped), under a darkening
// gradient of the backdrop tint. Behind terminal text the gradient keeps the
// floor that white text needs; a flat override replaces the gradient. Takes
// no pointer events.
Item {
    id: backdrop
    property url image
    // A number, or undefined when not known.
    property var luminance
    property real blurRadius: 24
    property real dimAmount: 1
    property bool appliesTerminalTextFloor: false
    // A number for a flat scrim, or undefined.
    property var overrideFlatScrimOpacity
    readonly property wallpaperScrim scrim: WallpaperSurfaceTokens.backdropScrim(
        luminance, dimAmount, appliesTerminalTextFloor, overrideFlatScrimOpacity)

    enabled: false
    clip: true

    BlurredPhoto {
        objectName: "backdropPhoto"
        anchors.fill: parent
        source: backdrop.image
        blurRadius: backdrop.blurRadius
    }
    Rectangle {
        objectName: "backdropScrim"
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: VovevColor.opacity(WallpaperSurfaceTokens.cardGlassDarkFill, backdrop.scrim.top) }
            GradientStop { position: 1.0; color: VovevColor.opacity(WallpaperSurfaceTokens.cardGlassDarkFill, backdrop.scrim.bottom) }
        }
    }
}
