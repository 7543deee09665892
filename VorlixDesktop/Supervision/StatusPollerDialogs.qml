import QtQuick
import QtQuick.Window
import Vorlix.Foundation
import Vorlix.UiKit

// Shows the status poller's pairing-code and custom-relay dialogs when it asks
// for them, over the most suitable window of the app or in a window of their
// own, and hands the answer back. The app creates one, with the poller.
QtObject {
    id: dialogs
    required property var poller
    property var host: null
    property var view: null
    readonly property bool showing: view !== null

    function t(key) { return LanguageManager.language, LanguageManager.L(key) }

    // Opens one dialog; `spec` holds the panel's texts and `answer(index, text)`.
    function present(spec) {
        if (view)
            return
        const target = WindowAttachedAlert.hostWindow()
        if (target) {
            target.requestActivate()
            host = target
            WindowAttachedAlert.markSheet(target, true)
            view = sheetComponent.createObject(target.contentItem, { "spec": spec, "owner": dialogs })
        } else {
            host = null
            view = windowComponent.createObject(null, { "spec": spec, "owner": dialogs })
            view.show()
            view.requestActivate()
        }
    }

    function answerWith(spec, index, text) {
        if (!view)
            return
        const old = view
        view = null
        if (host)
            WindowAttachedAlert.markSheet(host, false)
        host = null
        old.destroy()
        spec.answer(index, text)
    }

    function showPairDialog() {
        present({
            title: t("Pair with Code"),
            message: t("macos.status_poller.open_the_vorlix_ios_app_settings_pair_a"),
            caption: t("macos.status_poller.pairing_code_label"),
            placeholder: "ABCD EFGH",
            text: "",
            monospacedLarge: true,
            buttons: [t("Pair"), t("Cancel")],
            answer: (index, text) => { if (index === 0) dialogs.poller.submitPairCode(text) }
        })
    }

    function showCustomURLDialog(prefill) {
        present({
            title: t("Custom Relay URL"),
            message: t("macos.status_poller.debug_only_enter_a_self_hosted_https_base"),
            caption: "",
            placeholder: "https://\u2026",
            text: prefill,
            monospacedLarge: false,
            buttons: [t("Apply"), "Reset to automatic", t("Cancel")],
            answer: (index, text) => {
                if (index === 0)
                    dialogs.poller.submitCustomRelay(text)
                else if (index === 1)
                    dialogs.poller.resetRelayToAutomatic()
            }
        })
    }

    property Connections requests: Connections {
        target: dialogs.poller
        function onPairDialogRequested() { dialogs.showPairDialog() }
        function onCustomURLDialogRequested(prefill) { dialogs.showCustomURLDialog(prefill) }
    }

    property Component sheetComponent: Component {
        VorlixModalBackdrop {
            id: sheet
            required property var spec
            required property var owner
            objectName: "statusPollerDialogSheet"
            anchors.fill: parent
            z: 10000
            dismissOnOutsideTap: false
            onDismiss: owner.answerWith(spec, spec.buttons.length - 1, "")
            content: StatusPollerInputPanel {
                title: sheet.spec.title
                message: sheet.spec.message
                caption: sheet.spec.caption
                placeholder: sheet.spec.placeholder
                text: sheet.spec.text
                buttons: sheet.spec.buttons
                fieldFont: sheet.spec.monospacedLarge
                    ? Qt.font({ family: FontScale.mono.family, pixelSize: 22, bold: true }) : FontScale.mono
                fieldAlignment: sheet.spec.monospacedLarge ? TextInput.AlignHCenter : TextInput.AlignLeft
                onChosen: (index, text) => sheet.owner.answerWith(sheet.spec, index, text)
            }
            Component.onCompleted: forceActiveFocus()
        }
    }

    property Component windowComponent: Component {
        Window {
            id: modalWindow
            required property var spec
            required property var owner
            objectName: "statusPollerDialogWindow"
            flags: Qt.Dialog
            modality: Qt.ApplicationModal
            title: spec.title
            width: panel.implicitWidth
            height: panel.implicitHeight
            color: panel.VovevTheme.base
            onClosing: (close) => { close.accepted = false; owner.answerWith(spec, spec.buttons.length - 1, "") }
            StatusPollerInputPanel {
                id: panel
                anchors.fill: parent
                title: modalWindow.spec.title
                message: modalWindow.spec.message
                caption: modalWindow.spec.caption
                placeholder: modalWindow.spec.placeholder
                text: modalWindow.spec.text
                buttons: modalWindow.spec.buttons
                fieldFont: modalWindow.spec.monospacedLarge
                    ? Qt.font({ family: FontScale.mono.family, pixelSize: 22, bold: true }) : FontScale.mono
                fieldAlignment: modalWindow.spec.monospacedLarge ? TextInput.AlignHCenter : TextInput.AlignLeft
                onChosen: (index, text) => modalWindow.owner.answerWith(modalWindow.spec, index, text)
            }
        }
    }
}
