import QtQuick
import QtQuick.Window
import Vorlix.UiKit

// An alert shown over the most suitable window of the app (the focused one,
// then the main window, then any other visible normal window), above all that
// window shows, or in its own application-modal window when there is none. `completed` reports the index
// of the chosen button once; `dismiss()` takes it down with stopResponse
// (attached) or abortResponse (application-modal).
QtObject {
    id: alert
    property string title
    property string message
    property var buttons: ["OK"]
    signal completed(int response)

    readonly property int stopResponse: -1000
    readonly property int abortResponse: -1001
    readonly property bool showing: view !== null
    property var host: null
    property var view: null

    function present() {
        if (view)
            return
        const target = WindowAttachedAlert.hostWindow()
        if (target) {
            target.requestActivate()
            host = target
            WindowAttachedAlert.markSheet(target, true)
            view = sheetComponent.createObject(target.contentItem, { "alert": alert })
        } else {
            host = null
            view = windowComponent.createObject(null, { "alert": alert })
            view.show()
            view.requestActivate()
        }
    }

    function finish(response) {
        if (!view)
            return
        const old = view
        view = null
        if (host)
            WindowAttachedAlert.markSheet(host, false)
        host = null
        old.destroy()
        completed(response)
    }

    function dismiss() {
        if (view)
            finish(host ? stopResponse : abortResponse)
    }

    property Component sheetComponent: Component {
        WindowSheet {
            required property var alert
            backdropName: "windowAlertSheet"
            onDismiss: alert.finish(alert.buttons.length - 1)
            content: AlertPanel {
                title: alert.title
                message: alert.message
                buttons: alert.buttons
                onChosen: (index) => alert.finish(index)
            }
        }
    }

    property Component windowComponent: Component {
        Window {
            id: modalWindow
            required property var alert
            objectName: "windowAlertWindow"
            flags: Qt.Dialog
            modality: Qt.ApplicationModal
            title: alert.title
            width: panel.implicitWidth
            height: panel.implicitHeight
            color: panel.VovevTheme.base
            onClosing: (close) => { close.accepted = false; alert.finish(alert.buttons.length - 1) }
            // The keyboard on its first button.
            onActiveChanged: if (active) KeyboardFocus.takeFirst(panel)
            AlertPanel {
                id: panel
                anchors.fill: parent
                title: modalWindow.alert.title
                message: modalWindow.alert.message
                buttons: modalWindow.alert.buttons
                onChosen: (index) => modalWindow.alert.finish(index)
            }
        }
    }
}
