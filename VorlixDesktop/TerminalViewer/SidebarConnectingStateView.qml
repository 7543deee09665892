import QtQuick
import QtQuick.Controls.Basic
import Vorlix.Foundation
import Vorlix.UiKit

// The sidebar while the viewer has no connection to list panes from.
SidebarStateFrame {
    objectName: "sidebarConnectingState"
    title: (LanguageManager.language, LanguageManager.L("macos.terminal_viewer_window.connecting"))
    message: (LanguageManager.language, LanguageManager.L("macos.terminal_viewer_window.reaching_the_vorlix_daemon"))

    BusyIndicator {
        anchors.centerIn: parent
        width: 20
        height: 20
        running: visible
        Accessible.ignored: true
    }
}
