import QtQuick
import Vorlix.UiKit

// The card surface of a settings section: its content with 16 points of room
// on every side, on the shared card surface.
Item {
    id: card
    default property alias content: inner.data
    implicitHeight: inner.childrenRect.height + 32

    VovevCard { anchors.fill: parent }
    Item {
        id: inner
        x: 16
        y: 16
        width: Math.max(0, card.width - 32)
        height: childrenRect.height
    }
}
