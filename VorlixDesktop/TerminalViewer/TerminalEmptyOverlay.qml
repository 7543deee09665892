import QtQuick
import Vorlix.Foundation
import Vorlix.UiKit

// The notice that the selected pane has produced no output yet. Takes no input.
Item {
    enabled: false

    Column {
        anchors.centerIn: parent
        spacing: 10

        ViewerSymbolTile {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "text.alignleft"
            glyphSize: 20
            side: 48
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("macos.terminal_viewer_window.no_output_yet")
            textFormat: Text.PlainText
            font: FontScale.body
            color: VovevTheme.textMuted
        }
    }
}
