import QtQuick
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Shell

// The quit flow's question, wherever Quit was chosen (status panel or tray
// menu): stop the daemon and quit, or cancel. The app creates one.
QtObject {
    id: root
    required property StatusPanelQuitFlow quitFlow
    readonly property bool showing: alert.showing


    property WindowAlert alert: WindowAlert {
        objectName: "quitConfirmationAlert"
        title: qsTr("Stop Vorlix?")
        message: root.quitFlow.confirmationMessage
        buttons: [qsTr("Stop and Quit"), qsTr("Cancel")]
        onCompleted: response => response === 0 ? root.quitFlow.confirm() : root.quitFlow.cancel()
    }
    property Connections requests: Connections {
        target: root.quitFlow
        function onConfirmationRequested() { root.alert.present() }
    }
}
