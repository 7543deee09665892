import QtQuick
import QtQuick.Controls.Basic
import Vorlix.UiKit

// A tooltip whose text is always plain text, so outside text (pane titles,
// machine names) never turns into markup. Declare it inside the item it
// explains and bind `visible` to that item's hover.
ToolTip {
    id: tip
    delay: 600
    contentItem: Text {
        text: tip.text
        textFormat: Text.PlainText
        font: tip.font
        wrapMode: Text.Wrap
        color: tip.palette.toolTipText
    }
}
