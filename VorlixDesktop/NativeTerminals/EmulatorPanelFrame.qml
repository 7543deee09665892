import QtQuick
import Vorlix.UiKit
import Vorlix.NativeTerminals

// An emulator panel: the subtitle (pane and how the panel holds it) in a
// thin header, the terminal below it filling the rest.
EmulatorPanelWindow {
    id: panel

    readonly property int headerHeight: 24

    width: 760
    height: 520 + headerHeight
    minimumWidth: 480
    minimumHeight: 320 + headerHeight
    color: content.color
    terminalView: terminal

    Rectangle {
        id: content
        objectName: "emulatorPanelContent"
        anchors.fill: parent
        color: VovevTheme.panel

        Item {
            id: header
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            height: panel.headerHeight

            Text {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 10
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: panel.subtitle
                textFormat: Text.PlainText
                Accessible.name: text
                elide: Text.ElideMiddle
                font: FontScale.caption
                color: VovevTheme.textMuted
            }

            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: VovevTheme.hairline
            }
        }

        ScrollingEmulatorView {
            id: terminal
            objectName: "emulatorTerminalView"
            anchors.top: header.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            darkAppearance: VovevTheme.dark
            focus: true
            // To assistive technologies: a terminal named after its pane.
            Accessible.role: Accessible.Terminal
            Accessible.name: panel.title
        }
    }
}
