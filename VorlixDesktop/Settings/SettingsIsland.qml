import QtQuick
import Vorlix.UiKit

// One section of a settings tab. Over a wallpaper the section gets 14 points
// of room on every side and the island surface behind it; otherwise it is
// drawn exactly as it draws itself.
Item {
    id: island
    property bool wallpaperActive: WallpaperEnvironment.active
    default property alias content: holder.data
    readonly property real padding: wallpaperActive ? 14 : 0
    implicitHeight: holder.childrenRect.height + 2 * padding

    WallpaperIsland {
        anchors.fill: parent
        active: island.wallpaperActive
    }
    Item {
        id: holder
        x: island.padding
        y: island.padding
        width: Math.max(0, island.width - 2 * island.padding)
        height: childrenRect.height
    }
}
