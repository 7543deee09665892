import QtQuick
import QtQuick.Controls.Basic
import Vorlix.UiKit
import Vorlix.Foundation
import Vorlix.TerminalViewer

// The context menu that copies a pane's id, laid over the view that names
// the pane (anchors.fill). A secondary click (or the context-menu key while
// the view has focus) opens one entry, "Copy Pane ID"; choosing it replaces
// the clipboard with the id, unchanged. Without an id there is no menu.
// Other clicks pass through to the view.
Item {
    id: area
    objectName: "copyPaneIdMenu"

    property string paneId

    readonly property bool available: paneId.length > 0

    function open(x, y) {
        if (available)
            menu.popup(area, x, y)
    }

    MouseArea {
        anchors.fill: parent
        enabled: area.available
        acceptedButtons: Qt.RightButton
        onPressed: mouse => area.open(mouse.x, mouse.y)
    }
    Keys.onMenuPressed: area.open(width / 2, height / 2)

    // Made on the first secondary click: a row of a long list carries one.
    LazyMenu {
        id: menu
        menu: VorlixMenu {
            objectName: "copyPaneIdMenuPopup"
            MenuItem {
                id: entry
                objectName: "copyPaneIdEntry"
                text: qsTr("macos.mac_pane_identity.copy_pane_id")
                Accessible.name: text
                Accessible.onPressAction: clicked()
                contentItem: Row {
                    spacing: 6
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "square.on.square"
                        size: 12
                        color: entry.down || entry.highlighted ? entry.palette.brightText : entry.palette.windowText
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: entry.text
                        textFormat: Text.PlainText
                        font: entry.font
                        color: entry.down || entry.highlighted ? entry.palette.brightText : entry.palette.windowText
                    }
                }
                onTriggered: MacPaneIdentity.copyPaneId(area.paneId)
            }
        }
    }
}
