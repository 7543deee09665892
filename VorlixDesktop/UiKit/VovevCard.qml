import QtQuick
import Vorlix.UiKit

// The card behind a grouped block of content (background and border only;
// padding and layout are the caller's). Light glass over the plain backdrop,
// the wallpaper card glass over a wallpaper.
Item {
    id: card
    property real cornerRadius: 0
    readonly property bool onWallpaper: WallpaperEnvironment.active

    VovevGlass {
        anchors.fill: parent
        visible: !card.onWallpaper
        tint: VovevTheme.panelLight
        tintOpacity: 0.55
        cornerRadius: card.cornerRadius
    }
    WallpaperCardGlass {
        anchors.fill: parent
        visible: card.onWallpaper
        cornerRadius: card.cornerRadius
    }
    Rectangle {
        objectName: "cardBorder"
        anchors.fill: parent
        color: "transparent"
        radius: card.cornerRadius
        border.width: card.onWallpaper ? 1.5 : 1
        border.color: card.onWallpaper ? VovevTheme.hairlineOnWallpaper : VovevTheme.hairline
    }
}
