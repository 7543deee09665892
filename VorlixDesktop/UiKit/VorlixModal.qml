import QtQuick
import Vorlix.UiKit

// Lays a dialog over its parent while `item` is set (or `presented` is true),
// on a dimmed backdrop, entering and leaving with a slight scale and a fade.
// Replacing the item while open swaps the content without a new entrance.
// The dialog component reads the current item as `modal.item`.
Item {
    id: modal
    property var item: undefined
    property bool presented: false
    property bool dismissOnOutsideTap: true
    property Component content
    // Emitted when the backdrop asks to close; clear `item` / `presented` in it.
    signal dismissed()

    readonly property bool shown: presented || (item !== undefined && item !== null)

    anchors.fill: parent
    z: 1000
    visible: shown || fade.running

    VorlixModalBackdrop {
        id: backdrop
        anchors.fill: parent
        visible: modal.shown || fade.running
        enabled: modal.shown
        focus: modal.shown
        dismissOnOutsideTap: modal.dismissOnOutsideTap
        content: modal.content
        opacity: modal.shown ? 1 : 0
        scale: modal.shown ? 1 : 0.98
        transformOrigin: Item.Center
        onDismiss: modal.dismissed()
        Behavior on opacity { NumberAnimation { id: fade; duration: VovevTheme.motionDuration; easing.type: Easing.InOutQuad } }
        Behavior on scale { NumberAnimation { duration: VovevTheme.motionDuration; easing.type: Easing.InOutQuad } }
    }
    onShownChanged: if (shown) backdrop.takeKeyboard()
}
