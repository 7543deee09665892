import QtQuick
import QtQuick.Layouts
import Vorlix.UiKit

// A one-point line in the hairline colour, as wide as its container offers.
Rectangle {
    implicitHeight: 1
    height: 1
    width: parent ? parent.width : 0
    Layout.fillWidth: true
    Layout.preferredHeight: 1
    color: VovevTheme.hairline
}
