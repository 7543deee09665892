import QtQuick
import Vorlix.UiKit

// The dimmed layer under an in-window dialog, with the dialog centred on it.
// A click on the dimmed area closes the dialog only when dismissOnOutsideTap;
// Escape always closes it. Closing emits `dismiss`, whose handler clears the
// caller's state. Shown, it takes the keyboard on the dialog's first field,
// or else its first control (`takeKeyboard()`).
FocusScope {
    id: backdrop
    property bool dismissOnOutsideTap: true
    property alias content: dialogSlot.sourceComponent
    readonly property alias dialogItem: dialogSlot.item
    signal dismiss()

    function takeKeyboard() {
        forceActiveFocus()
        // Once the dialog shows (its items are laid out and visible).
        Qt.callLater(giveFirstControl)
    }
    function giveFirstControl() {
        if (backdrop.activeFocus && dialogSlot.item)
            KeyboardFocus.takeFirst(dialogSlot)
    }

    function handleBackdropTap() {
        if (dismissOnOutsideTap)
            dismiss()
    }

    focus: true
    Keys.onEscapePressed: (event) => { event.accepted = true; backdrop.dismiss() }

    Rectangle {
        objectName: "modalScrim"
        anchors.fill: parent
        color: VovevTheme.scrim
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onClicked: backdrop.handleBackdropTap()
            onWheel: (wheel) => wheel.accepted = true
        }
    }
    Loader {
        id: dialogSlot
        anchors.centerIn: parent
        focus: true
        onLoaded: if (backdrop.activeFocus) Qt.callLater(backdrop.giveFirstControl)
        // Clicks on the dialog's own background stop here.
        MouseArea {
            z: -1
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            onClicked: {}
        }
    }
}
