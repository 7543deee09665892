import QtQuick
import QtQuick.Controls.Basic
import Vorlix.UiKit

// An in-window dialog: a dimmed backdrop over the whole window with the
// dialog centred on it, laid above everything the window shows, its popups
// included (a panel that asked for the dialog stays beneath it). Make it with
// the window's content item as parent; it opens at once. Escape, or a click
// on the dimmed area when dismissOnOutsideTap, emits `dismiss`. It takes the
// keyboard on the dialog's first field or control.
Popup {
    id: sheet
    property alias content: backdrop.content
    property alias dismissOnOutsideTap: backdrop.dismissOnOutsideTap
    // The backdrop's name, for lookups by name.
    property alias backdropName: backdrop.objectName
    readonly property alias dialogItem: backdrop.dialogItem
    signal dismiss()

    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    // Above the window's other popups, whatever opened first.
    z: 10000
    padding: 0
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    // The backdrop dims; the popup adds no dimming or background of its own.
    dim: false
    background: null
    enter: null
    exit: null
    visible: true

    contentItem: VorlixModalBackdrop {
        id: backdrop
        dismissOnOutsideTap: false
        onDismiss: sheet.dismiss()
    }
    Component.onCompleted: backdrop.takeKeyboard()
}
