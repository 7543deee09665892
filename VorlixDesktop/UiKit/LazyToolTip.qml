import QtQuick
import Vorlix.UiKit

// A PlainToolTip made only while it shows, for the rows of a long list: a
// popup per row, made with the row, costs every row whether it is hovered or
// not. Declare it inside the item it explains and bind `shown` to its hover.
Loader {
    id: tip
    property string text
    property bool shown: false

    anchors.fill: parent
    active: shown
    sourceComponent: PlainToolTip {
        visible: true
        text: tip.text
    }
}
