import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.LiveTerminal

// The dialog shown at a displacement: what happened, Take Over Here (with
// the cooldown's countdown) and Keep Watching. Its scrim keeps clicks from
// the terminal.
Item {
    id: dialog

    required property MacRealTerminalSurfaceStore store

    signal takeOver()
    signal keepWatching()

    objectName: "takeover-dialog"
    // Shown, it takes the keyboard on its first button.
    onVisibleChanged: if (visible) Qt.callLater(() => KeyboardFocus.takeFirst(dialog))

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.55)
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onWheel: function (wheel) { wheel.accepted = true }
        }
    }

    MacFlooredGlass {
        id: card
        anchors.centerIn: parent
        width: Math.min(340, dialog.width - 48)
        height: column.implicitHeight + 48
        cornerRadius: 16

        ColumnLayout {
            id: column
            x: 24
            y: 24
            width: card.width - 48
            spacing: 12

            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 44
                implicitHeight: 44
                radius: 22
                color: VovevColor.opacity(VovevTheme.accent, 0.18)
                border.width: 1
                border.color: VovevColor.opacity(VovevTheme.accent, 0.35)
                SymbolIcon {
                    anchors.centerIn: parent
                    name: "clock.arrow.circlepath"
                    size: 17
                    color: VovevTheme.accent
                }
            }
            Text {
                objectName: "takeoverDialogTitle"
                Layout.fillWidth: true
                text: dialog.store.dialogTitle
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: VovevTheme.textPrimary
            }
            Text {
                objectName: "takeoverDialogBody"
                Layout.fillWidth: true
                text: dialog.store.dialogBody
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                font.pixelSize: 12
                color: VovevTheme.textMuted
            }
            MacTakeOverButton {
                Layout.alignment: Qt.AlignHCenter
                title: dialog.store.takeOverHereTitle
                available: dialog.store.takeOverEnabled
                onClicked: dialog.takeOver()
            }
            Button {
                objectName: "takeover-keep-watching"
                Layout.alignment: Qt.AlignHCenter
                flat: true
                text: qsTr("macos.mac_takeover_chrome.keep_watching")
                font.pixelSize: 12
                contentItem: Text {
                    text: parent.text
                    textFormat: Text.PlainText
                    font: parent.font
                    color: VovevTheme.textMuted
                }
                background: Item {}
                onClicked: dialog.keepWatching()
            }
        }
    }
}
