import QtQuick
import Vorlix.Foundation
import Vorlix.UiKit

// The strip between the sidebar and the terminal column: a 1-point line in
// an 8-point hit area. A drag reports its horizontal distance from where it
// began; the owner moves and clamps the width.
Item {
    id: handle
    required property bool isDragging
    signal dragged(real translation)
    signal dragEnded()

    readonly property bool highlighted: area.containsMouse || isDragging

    objectName: "sidebarResizeHandle"
    implicitWidth: 8
    Accessible.role: Accessible.Separator
    Accessible.name: qsTr("macos.terminal_viewer_window.resize_sidebar")

    Rectangle {
        objectName: "resizeLine"
        anchors.horizontalCenter: parent.horizontalCenter
        width: 1
        height: parent.height
        color: handle.highlighted ? VovevColor.opacity(VovevTheme.accent, 0.55) : VovevTheme.sidebarDetailSeparatorColor
    }
    MouseArea {
        id: area
        property real startX: 0
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.SplitHCursor
        preventStealing: true
        // In scene coordinates: the handle itself moves with the width.
        onPressed: mouse => { startX = mapToItem(null, mouse.x, 0).x; handle.dragged(0) }
        onPositionChanged: mouse => { if (pressed) handle.dragged(mapToItem(null, mouse.x, 0).x - startX) }
        onReleased: handle.dragEnded()
        onCanceled: handle.dragEnded()
    }
}
