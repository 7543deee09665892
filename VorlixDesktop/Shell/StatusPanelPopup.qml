import QtQuick
import QtQuick.Window
import Vorlix.Shell

// The frameless popup that holds the status panel; it closes when it loses
// focus, like a menu. The host hands over the panel's model.
Window {
    id: popup
    objectName: "statusPanelPopup"
    required property StatusPanelModel model
    readonly property alias panel: panel
    // The tallest the popup may be: the screen's free height, less a margin.
    // Beyond it the panel scrolls.
    property int maximumHeight: Screen.desktopAvailableHeight - 16
    // What assistive technologies call the window.
    title: qsTr("tray.status_panel")
    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    width: 300
    height: maximumHeight > 0 ? Math.min(panel.implicitHeight, maximumHeight) : panel.implicitHeight
    color: "transparent"
    visible: false
    onActiveChanged: if (!active && visible && !panel.isStoppingForQuit) hide()
    onVisibleChanged: if (visible) panel.shown()

    StatusPanel {
        id: panel
        anchors.fill: parent
        model: popup.model
        onDismissRequested: popup.hide()
    }
}
