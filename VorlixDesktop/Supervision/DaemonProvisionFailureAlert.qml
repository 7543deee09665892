import QtQuick
import Vorlix.UiKit
import Vorlix.Supervision

// Shows the provisioning failure alert while provisioning publishes one, and
// hands the chosen button back. The alert goes away by itself when
// provisioning takes it down (the daemon runs again). The app creates one,
// with its provisioning store.
QtObject {
    id: root
    required property DaemonProvisioning provisioning
    readonly property bool showing: alert.showing

    property WindowAlert alert: WindowAlert {
        title: root.provisioning.alert.title
        message: root.provisioning.alert.informativeText
        buttons: root.provisioning.alert.isShown ? root.provisioning.alert.buttons : ["OK"]
        // Negative responses come from a dismissal provisioning asked for.
        onCompleted: (response) => {
            if (response >= 0)
                root.provisioning.respondToAlert(response)
        }
    }

    function sync() {
        if (provisioning.alert.isShown)
            alert.present()
        else
            alert.dismiss()
    }
    property Connections changes: Connections {
        target: root.provisioning
        function onAlertChanged() { root.sync() }
    }
    Component.onCompleted: sync()
}
