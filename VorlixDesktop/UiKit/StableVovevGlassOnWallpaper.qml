import QtQuick
import Vorlix.UiKit

// The stable glass for a surface on a terminal wallpaper: the wallpaper card
// glass drawn at the measured size of `target`.
Item {
    id: stable
    property Item target: parent
    property real cornerRadius: 0
    readonly property size glassSize: target ? Qt.size(target.width, target.height) : Qt.size(0, 0)

    x: 0
    y: 0
    width: glassSize.width
    height: glassSize.height
    enabled: false
    visible: glassSize.width !== 0 || glassSize.height !== 0

    WallpaperCardGlass { anchors.fill: parent; cornerRadius: stable.cornerRadius }
}
