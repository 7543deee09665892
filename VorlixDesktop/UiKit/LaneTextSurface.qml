import QtQuick
import Vorlix.UiKit

// A glass band behind a column of text on a wallpaper, reaching `inset`
// beyond the content on both sides. Inactive, it draws nothing.
Item {
    id: lane
    property bool active: true
    property real inset: 0
    visible: active

    WallpaperAdaptiveSurface {
        x: -lane.inset
        y: 0
        width: lane.width + 2 * lane.inset
        height: lane.height
        tint: VovevTheme.base
        tintOpacity: 0.84
        cornerRadius: 0
        sheen: true
        lightRole: "page"
    }
}
