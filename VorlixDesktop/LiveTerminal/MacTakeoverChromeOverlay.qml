import QtQuick
import Vorlix.LiveTerminal

// What the surface lays over the terminal while another device holds
// control of the pane: the face the store's takeover model chose. A button
// pressed here hands the keyboard back to the terminal (its face hides or
// changes right after), so typing goes on reaching the pane.
Item {
    id: overlay

    required property MacRealTerminalSurfaceStore store

    readonly property int face: store.takeoverFace

    signal terminalFocusWanted()

    MacTakeoverHolderToast {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 10
        visible: opacity > 0
        opacity: overlay.face === MacRealTerminalSurfaceStore.Toast ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
    }

    MacTakeoverDialog {
        anchors.fill: parent
        visible: overlay.face === MacRealTerminalSurfaceStore.Dialog
        store: overlay.store
        onTakeOver: {
            overlay.store.takeOver()
            overlay.terminalFocusWanted()
        }
        onKeepWatching: {
            overlay.store.keepWatching()
            overlay.terminalFocusWanted()
        }
    }

    Item {
        anchors.fill: parent
        visible: overlay.face === MacRealTerminalSurfaceStore.LockBar

        // Lets the terminal's own mouse events through.
        Rectangle {
            anchors.fill: parent
            color: Qt.rgba(0, 0, 0, 0.18)
        }
        MacTakeoverLockBar {
            x: 10
            y: 10
            width: parent.width - 20
            store: overlay.store
            onTakeOver: {
                overlay.store.takeOver()
                overlay.terminalFocusWanted()
            }
        }
    }
}
