import QtQuick
import Vorlix.UiKit

// The takeover chrome's glass: the panel colour under the content and a
// hairline border over it, in one rounded shape.
Item {
    id: glass

    property real cornerRadius: 16
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Rectangle {
        anchors.fill: parent
        radius: Math.min(glass.cornerRadius, height / 2)
        color: VovevColor.opacity(VovevTheme.panel, 0.62)
    }
    Item {
        id: holder
        anchors.fill: parent
    }
    Rectangle {
        anchors.fill: parent
        radius: Math.min(glass.cornerRadius, height / 2)
        color: "transparent"
        border.width: 1
        border.color: VovevTheme.hairline
    }
}
