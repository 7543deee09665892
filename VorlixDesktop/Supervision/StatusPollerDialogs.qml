import QtQuick
import QtQuick.Window
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Supervision

// Shows the pairing-code and custom-relay dialogs when pairing asks for them,
// over the most suitable window of the app or in a window of their own, and
// hands the answer back; shows the supervisor's errors as alerts. The app
// creates one, with its stores.
QtObject {
    id: dialogs
    required property DaemonPairing pairing
    required property StatusPoller poller
    property QtObject host: null
    property QtObject view: null
    readonly property bool showing: view !== null
    readonly property bool showsError: errorAlert.showing


    // Opens one dialog; `request` holds the panel's texts and `answer(index, text)`.
    function present(request) {
        if (view)
            return
        const target = WindowAttachedAlert.hostWindow()
        if (target) {
            target.requestActivate()
            host = target
            WindowAttachedAlert.markSheet(target, true)
            view = sheetComponent.createObject(target.contentItem, { "request": request, "owner": dialogs })
        } else {
            host = null
            view = windowComponent.createObject(null, { "request": request, "owner": dialogs })
            view.show()
            view.requestActivate()
        }
    }

    function answerWith(request, index, text) {
        if (!view)
            return
        const old = view
        view = null
        if (host)
            WindowAttachedAlert.markSheet(host, false)
        host = null
        old.destroy()
        request.answer(index, text)
    }

    function showPairDialog() {
        present({
            title: qsTr("Pair with Code"),
            message: qsTr("macos.status_poller.open_the_vorlix_ios_app_settings_pair_a"),
            caption: qsTr("macos.status_poller.pairing_code_label"),
            placeholder: "ABCD EFGH",
            text: "",
            monospacedLarge: true,
            buttons: [qsTr("Pair"), qsTr("Cancel")],
            answer: (index, text) => { if (index === 0) dialogs.pairing.submitPairCode(text) }
        })
    }

    function showCustomURLDialog(prefill) {
        present({
            title: qsTr("Custom Relay URL"),
            message: qsTr("macos.status_poller.debug_only_enter_a_self_hosted_https_base"),
            caption: "",
            placeholder: "https://\u2026",
            text: prefill,
            monospacedLarge: false,
            buttons: [qsTr("Apply"), qsTr("relay.custom.reset_to_automatic"), qsTr("Cancel")],
            answer: (index, text) => {
                if (index === 0)
                    dialogs.pairing.submitCustomRelay(text)
                else if (index === 1)
                    dialogs.pairing.resetRelayToAutomatic()
            }
        })
    }

    property Connections requests: Connections {
        target: dialogs.pairing
        function onPairDialogRequested() { dialogs.showPairDialog() }
        function onCustomURLDialogRequested(prefill) { dialogs.showCustomURLDialog(prefill) }
    }

    // The supervisor's errors, one alert at a time (a later one replaces it).
    property WindowAlert errorAlert: WindowAlert {
        objectName: "statusPollerErrorAlert"
        title: qsTr("Vorlix Error")
        buttons: [qsTr("OK")]
    }
    property Connections errors: Connections {
        target: dialogs.poller
        function onErrorRaised(message) {
            dialogs.errorAlert.message = message
            dialogs.errorAlert.present()
        }
    }

    property Component sheetComponent: Component {
        WindowSheet {
            id: sheet
            // The dialog's texts and its answer function: a plain script object.
            required property var request
            required property QtObject owner
            backdropName: "statusPollerDialogSheet"
            onDismiss: owner.answerWith(request, request.buttons.length - 1, "")
            content: StatusPollerInputPanel {
                title: sheet.request.title
                message: sheet.request.message
                caption: sheet.request.caption
                placeholder: sheet.request.placeholder
                text: sheet.request.text
                buttons: sheet.request.buttons
                fieldFont: sheet.request.monospacedLarge
                    ? Qt.font({ family: FontScale.mono.family, pixelSize: 22, bold: true }) : FontScale.mono
                fieldAlignment: sheet.request.monospacedLarge ? TextInput.AlignHCenter : TextInput.AlignLeft
                onChosen: (index, text) => sheet.owner.answerWith(sheet.request, index, text)
            }
        }
    }

    property Component windowComponent: Component {
        Window {
            id: modalWindow
            required property var request
            required property QtObject owner
            objectName: "statusPollerDialogWindow"
            flags: Qt.Dialog
            modality: Qt.ApplicationModal
            title: request.title
            width: panel.implicitWidth
            height: panel.implicitHeight
            color: panel.VovevTheme.base
            onClosing: (close) => { close.accepted = false; owner.answerWith(request, request.buttons.length - 1, "") }
            StatusPollerInputPanel {
                id: panel
                anchors.fill: parent
                title: modalWindow.request.title
                message: modalWindow.request.message
                caption: modalWindow.request.caption
                placeholder: modalWindow.request.placeholder
                text: modalWindow.request.text
                buttons: modalWindow.request.buttons
                fieldFont: modalWindow.request.monospacedLarge
                    ? Qt.font({ family: FontScale.mono.family, pixelSize: 22, bold: true }) : FontScale.mono
                fieldAlignment: modalWindow.request.monospacedLarge ? TextInput.AlignHCenter : TextInput.AlignLeft
                onChosen: (index, text) => modalWindow.owner.answerWith(modalWindow.request, index, text)
            }
        }
    }
}
