import QtQuick
import QtQuick.Layouts
import Vorlix.UiKit

// The frame of the sign-in page's small cards: a centred column on the card
// surface, 24 points inside, 12 apart. Clicks inside stay in the card.
Item {
    id: frame
    default property alias content: stack.data
    implicitHeight: stack.implicitHeight + 48

    VovevCard {
        anchors.fill: parent
        cornerRadius: 14
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
    }
    ColumnLayout {
        id: stack
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12
    }
}
