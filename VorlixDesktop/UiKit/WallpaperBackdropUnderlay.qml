import QtQuick
import Vorlix.UiKit

// The photo layer under a glass root: the wallpaper image filling the space
// (cropped), blurred by the stored blur radius, under a darkening gradient of
// the backdrop tint whose strength follows the dim amount. Draws nothing
// without an image and never takes pointer events.
Item {
    id: underlay
    property url image: WallpaperEnvironment.image
    property var luminance: WallpaperEnvironment.luminance
    property real blurRadius: WallpaperPreferences.blurRadius
    property real dimAmount: WallpaperPreferences.dimAmount
    readonly property bool hasImage: image.toString() !== ""
    readonly property bool bright: luminance !== undefined && luminance !== null && luminance > 0.55
    readonly property real topOpacity: Math.max(0, Math.min(0.92, dimAmount * (bright ? 0.72 : 0.52)))
    readonly property real bottomOpacity: Math.max(0, Math.min(0.92, dimAmount * (bright ? 0.55 : 0.38)))

    visible: hasImage
    enabled: false
    clip: true

    function logComposition() { WallpaperComposeLog.note("backdrop-underlay", WallpaperEnvironment.active, hasImage) }
    Component.onCompleted: Qt.callLater(logComposition)
    onHasImageChanged: Qt.callLater(logComposition)

    BlurredPhoto {
        id: photo
        objectName: "underlayPhoto"
        anchors.fill: parent
        source: underlay.image
        blurRadius: underlay.blurRadius
    }
    Rectangle {
        objectName: "underlayScrim"
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: VovevColor.opacity(WallpaperSurfaceTokens.cardGlassDarkFill, underlay.topOpacity) }
            GradientStop { position: 1.0; color: VovevColor.opacity(WallpaperSurfaceTokens.cardGlassDarkFill, underlay.bottomOpacity) }
        }
    }
}
