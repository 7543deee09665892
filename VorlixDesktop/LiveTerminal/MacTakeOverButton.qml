import QtQuick
import QtQuick.Controls.Basic
import Vorlix.UiKit

// The Take over button: its title (with the cooldown's countdown) and
// whether it may be pressed come from the surface's store.
Button {
    id: button

    required property string title
    required property bool available

    objectName: "takeover-btn"
    enabled: available
    text: title
    leftPadding: 14
    rightPadding: 14
    topPadding: 7
    bottomPadding: 7
    font.pixelSize: 12
    font.weight: Font.DemiBold
    Accessible.name: title

    contentItem: Text {
        text: button.text
        textFormat: Text.PlainText
        font: button.font
        color: "white"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: 6
        color: button.down ? Qt.darker(VovevTheme.accent, 1.15) : VovevTheme.accent
        opacity: button.enabled ? 1.0 : 0.45
    }
}
