import QtQuick
import Vorlix.UiKit

// The photo layer under a glass root: the wallpaper backdrop with the stored
// blur radius and the dim of the wallpaper transparency. Draws nothing
// without an image and never takes pointer events.
MacTerminalWallpaperBackdrop {
    id: underlay
    readonly property bool hasImage: image.toString() !== ""

    image: WallpaperEnvironment.image
    luminance: WallpaperEnvironment.luminance
    blurRadius: WallpaperPreferences.blurRadius
    dimAmount: WallpaperPreferences.dimAmount
    visible: hasImage

    function logComposition() { WallpaperComposeLog.note("backdrop-underlay", WallpaperEnvironment.active, hasImage) }
    Component.onCompleted: Qt.callLater(logComposition)
    onHasImageChanged: Qt.callLater(logComposition)
}
