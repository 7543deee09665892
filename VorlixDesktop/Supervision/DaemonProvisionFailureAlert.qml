import QtQuick
import Vorlix.UiKit

// Shows the status poller's provisioning failure alert while the poller
// publishes one (daemonProvisionAlert), and hands the chosen button back.
// The alert goes away by itself when the poller takes it down (the daemon
// runs again). The app creates one, with the poller.
QtObject {
    id: root
    required property var poller
    readonly property var alertState: poller ? poller.daemonProvisionAlert : null
    readonly property bool showing: alert.showing

    property WindowAlert alert: WindowAlert {
        title: root.alertState ? root.alertState.title : ""
        message: root.alertState ? root.alertState.informativeText : ""
        buttons: root.alertState ? root.alertState.buttons : ["OK"]
        // Negative responses come from a dismissal the poller asked for.
        onCompleted: (response) => {
            if (response >= 0)
                root.poller.respondToDaemonProvisionAlert(response)
        }
    }

    function sync() {
        if (alertState)
            alert.present()
        else
            alert.dismiss()
    }
    onAlertStateChanged: sync()
    Component.onCompleted: sync()
}
