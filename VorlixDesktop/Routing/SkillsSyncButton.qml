import QtQuick
import QtQuick.Controls.Basic
import Vorlix.Foundation
import Vorlix.UiKit

// "Sync All Skills": has the daemon's tool sync every skill; available only
// while the tool is there and no sync runs.
Button {
    id: button
    required property bool daemonAvailable
    required property bool syncInFlight
    signal syncRequested()

    readonly property bool available: daemonAvailable && !syncInFlight
    objectName: "skills-sync-button"
    enabled: available
    flat: true
    padding: 4
    text: qsTr("Sync All Skills")
    font: FontScale.caption
    Accessible.name: text
    Accessible.onPressAction: if (available) clicked()
    Keys.onReturnPressed: if (available) clicked()
    Keys.onEnterPressed: if (available) clicked()
    onClicked: if (available) button.syncRequested()
    background: Rectangle {
        radius: 4
        color: button.hovered && button.available ? VovevTheme.hoverFill : "transparent"
        FocusRing { shown: button.visualFocus; radius: parent.radius }
    }
    contentItem: Text {
        text: button.text
        textFormat: Text.PlainText
        font: button.font
        color: button.available ? VovevTheme.textPrimary : VovevTheme.textMuted
    }
}
