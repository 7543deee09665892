import QtQuick
import QtQuick.Layouts
import Vorlix.UiKit

// The status panel's row separator: a hairline inset 14 points, with 8
// points of room above and below.
Item {
    Layout.fillWidth: true
    implicitHeight: 17
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        height: 1
        color: VovevTheme.hairline
    }
}
