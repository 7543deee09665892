import QtQuick
import Vorlix.Foundation
import Vorlix.UiKit

// The warning laid over the terminal area while the pane's captured text
// cannot be refreshed: a banner at the top edge, dark in either appearance.
// It only informs: clicks, scrolls and selections reach the terminal below.
Item {
    id: overlay
    objectName: "terminalFeedInterruptedOverlay"

    enabled: false
    VovevTheme.scheme: VovevTheme.Dark

    // The banner's own fill is a light wash of its tone: an opaque dark
    // backing keeps its light text readable over a light terminal.
    Rectangle {
        x: banner.x
        y: banner.y
        width: banner.width
        height: banner.height
        color: VovevTheme.base
    }
    StatusBanner {
        id: banner
        objectName: "feedInterruptedBanner"
        x: 12
        y: 12
        width: Math.max(0, overlay.width - 24)
        tone: Tone.Warn
        icon: "exclamationmark.triangle.fill"
        message: qsTr("terminal.feed_interrupted")
    }
}
