import QtQml
import QtQuick
import Vorlix.UiKit

// Speaks a notice shown in a page (an outcome, a confirmation) to assistive
// technologies as it comes on screen, and again when it changes while it
// shows, as the kit's toast does. `item` shows the text; make it an
// `Accessible.AlertMessage` named by the text, so it reads as what was said.
QtObject {
    id: notice
    required property Item item
    property string text
    readonly property bool shown: item !== null && item.visible && text !== ""

    function speak() {
        if (shown)
            AccessibilityAnnouncer.announce(item, text)
    }
    onShownChanged: speak()
    onTextChanged: speak()
}
