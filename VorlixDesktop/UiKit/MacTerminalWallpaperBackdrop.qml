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
    // A flat colour laid over the scrim (what lies on the backdrop draws its
    // canvas this way), transparent by default.
    property color canvasTint: "transparent"
    readonly property wallpaperScrim scrim: WallpaperSurfaceTokens.backdropScrim(
        luminance, dimAmount, appliesTerminalTextFloor, overrideFlatScrimOpacity)

    enabled: false
    clip: true

    // The photo, its scrim and any tint are one picture.
    BlurredPhoto {
        objectName: "backdropPhoto"
        anchors.fill: parent
        source: backdrop.image
        blurRadius: backdrop.blurRadius
        veilTop: VovevColor.opacity(WallpaperSurfaceTokens.cardGlassDarkFill, backdrop.scrim.top)
        veilBottom: VovevColor.opacity(WallpaperSurfaceTokens.cardGlassDarkFill, backdrop.scrim.bottom)
        tint: backdrop.canvasTint
    }
}
