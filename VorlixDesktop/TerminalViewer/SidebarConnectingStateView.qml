import QtQuick
import Vorlix.Foundation
import Vorlix.UiKit

// The sidebar while the viewer has no connection to list panes from.
SidebarStateFrame {
    objectName: "sidebarConnectingState"
    title: qsTr("macos.terminal_viewer_window.connecting")
    message: qsTr("macos.terminal_viewer_window.reaching_the_vorlix_daemon")

    // A small indeterminate progress mark, turning in steps while shown.
    SymbolIcon {
        id: spinner
        objectName: "connectingSpinner"
        anchors.centerIn: parent
        name: "arrow.triangle.2.circlepath"
        size: 18
        color: VovevTheme.iconMuted
        SteppedTurn { target: spinner }
    }
}
