import QtQuick
import QtQuick.Controls.Basic
import Vorlix.Foundation
import Vorlix.UiKit

// The Sign in with Apple button: 38 points tall, black in the light scheme,
// outlined in white in the dark one; "Sign in with Apple" or, for account
// creation, "Continue with Apple".
Button {
    id: control
    property bool continueLabel: false

    readonly property bool outlined: VovevTheme.dark
    implicitHeight: 38
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    font: FontScale.body
    text: qsTr(continueLabel ? "Continue with Apple" : "Sign in with Apple")
    Accessible.name: text
    Accessible.onPressAction: if (enabled) clicked()
    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onEnterPressed: if (enabled) clicked()
    opacity: enabled ? 1 : 0.45

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font.family: control.font.family
        font.pixelSize: control.font.pixelSize + 1
        font.weight: Font.DemiBold
        color: "white"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        radius: 6
        color: control.outlined ? (control.pressed ? "#33ffffff" : "transparent")
                                : (control.pressed ? "#333333" : "black")
        border.width: control.outlined ? 1 : 0
        border.color: "white"
        FocusRing { shown: control.visualFocus; radius: parent.radius }
    }
}
