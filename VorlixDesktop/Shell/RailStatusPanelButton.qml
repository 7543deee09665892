import QtQuick
import QtQuick.Controls.Basic
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Shell

// The rail's way to the status panel when there is no tray: the daemon's
// status dot. It only asks; the window opens the panel.
AbstractButton {
    id: button
    required property int tone
    property bool isOpen: false
    readonly property string label: qsTr("tray.status_panel")

    objectName: "railStatusPanelButton"
    implicitWidth: 40
    implicitHeight: 40
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: clicked()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    ToolTip.visible: hovered
    ToolTip.delay: 600
    ToolTip.text: label

    background: Rectangle {
        color: button.isOpen ? VovevColor.opacity(VovevTheme.accent, 0.22)
            : button.pressed ? VovevTheme.pressedFill
            : button.hovered ? VovevTheme.hoverFill : "transparent"
        Behavior on color { ColorAnimation { duration: VovevTheme.motionDuration; easing.type: Easing.InOutQuad } }
        FocusRing { shown: button.visualFocus }
    }
    contentItem: Item {
        StatusToneDot {
            anchors.centerIn: parent
            width: 12
            height: 12
            tone: button.tone
        }
    }
}
