import QtQuick
import Vorlix.Shell
import QtQuick.Window

// The frameless popup that holds the status panel; it closes when it loses
// focus, like a menu.
Window {
    id: popup
    objectName: "statusPanelPopup"
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    width: 300
    height: panel.implicitHeight
    color: "transparent"
    visible: false
    onActiveChanged: if (!active && visible) hide()

    StatusPanel {
        id: panel
        anchors.fill: parent
    }
}
