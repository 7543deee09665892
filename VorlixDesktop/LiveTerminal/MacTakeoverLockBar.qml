import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.LiveTerminal

// The lock bar of a read-only mirror: who has control, and Take Over (or a
// spinner while a Take over waits for its confirmation).
MacFlooredGlass {
    id: bar

    required property MacRealTerminalSurfaceStore store

    signal takeOver()

    objectName: "takeover-lockbar"
    cornerRadius: 999
    implicitHeight: row.implicitHeight + 14

    RowLayout {
        id: row
        x: 12
        y: 7
        width: bar.width - 24
        spacing: 10

        Rectangle {
            implicitWidth: 24
            implicitHeight: 24
            radius: 12
            color: VovevColor.opacity(VovevTheme.statusWarn, 0.16)
            border.width: 1
            border.color: VovevColor.opacity(VovevTheme.statusWarn, 0.4)
            SymbolIcon {
                anchors.centerIn: parent
                name: "lock.fill"
                size: 11
                color: VovevTheme.statusWarn
            }
        }
        ColumnLayout {
            spacing: 1
            Text {
                text: qsTr("macos.mac_takeover_chrome.read_only")
                textFormat: Text.PlainText
                font.pixelSize: 12
                font.weight: Font.Medium
                color: VovevTheme.textPrimary
            }
            Text {
                text: qsTr("macos.mac_takeover_chrome.another_device_has_control")
                textFormat: Text.PlainText
                font.pixelSize: 10
                color: VovevTheme.textMuted
            }
        }
        Item {
            Layout.fillWidth: true
            Layout.minimumWidth: 10
        }
        Row {
            objectName: "takeover-pending"
            visible: bar.store.takeoverPending
            spacing: 5
            ProgressSpinner {
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                running: parent.visible
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("macos.mac_takeover_chrome.taking_over")
                textFormat: Text.PlainText
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: VovevTheme.textMuted
            }
        }
        MacTakeOverButton {
            visible: !bar.store.takeoverPending
            title: bar.store.takeOverTitle
            available: bar.store.takeOverEnabled
            onClicked: bar.takeOver()
        }
    }
}
