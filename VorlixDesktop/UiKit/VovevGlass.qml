import QtQuick
import Vorlix.UiKit

// Glass behind content: blur, a tint and the sheen, clipped to its bounds.
// With forceDarkForWallpaper it is the wallpaper-adaptive surface instead.
Item {
    id: glass
    property color tint: VovevTheme.base
    property real tintOpacity: 0.82
    property real cornerRadius: 0
    property bool forceDarkForWallpaper: false
    property string lightRole: "page"
    clip: true

    Loader {
        anchors.fill: parent
        active: glass.forceDarkForWallpaper
        sourceComponent: WallpaperAdaptiveSurface {
            tint: glass.tint
            tintOpacity: glass.tintOpacity
            cornerRadius: glass.cornerRadius
            sheen: true
            lightRole: glass.lightRole
        }
    }
    Item {
        anchors.fill: parent
        visible: !glass.forceDarkForWallpaper
        GlassMaterial { anchors.fill: parent }
        Rectangle {
            objectName: "glassTint"
            anchors.fill: parent
            radius: glass.cornerRadius
            color: VovevColor.opacity(glass.tint, glass.tintOpacity)
        }
        VovevSheen { anchors.fill: parent; cornerRadius: glass.cornerRadius }
    }
}
