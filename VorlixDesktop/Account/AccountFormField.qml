import QtQuick
import QtQuick.Controls.Basic
import Vorlix.UiKit

// One input field of the sign-in and account-creation forms: plain or masked,
// the label as placeholder, a panel fill and a border that turns accent while
// the field has focus.
TextField {
    id: field
    // Which form field this is ("username", "email", "password", "confirmPassword").
    required property string fieldName
    property bool secure: false
    property string label: ""

    placeholderText: label
    placeholderTextColor: VovevTheme.textMuted
    echoMode: secure ? TextInput.Password : TextInput.Normal
    inputMethodHints: secure ? Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText : Qt.ImhNone
    font: FontScale.body
    color: VovevTheme.textPrimary
    selectionColor: VovevColor.opacity(VovevTheme.accent, 0.35)
    selectedTextColor: VovevTheme.textPrimary
    leftPadding: 12
    rightPadding: 12
    topPadding: 0
    bottomPadding: 0
    verticalAlignment: TextInput.AlignVCenter
    implicitHeight: 36
    Accessible.name: label
    // A masked field reads by its label, never its text.
    onSecureChanged: if (secure) SecureFieldAccessibility.adopt(field)
    Component.onCompleted: if (secure) SecureFieldAccessibility.adopt(field)

    background: Rectangle {
        objectName: "fieldBackground"
        radius: 8
        color: VovevTheme.panel
        border.width: field.activeFocus ? 1.5 : 1
        border.color: field.activeFocus ? VovevColor.opacity(VovevTheme.accent, 0.45) : VovevTheme.hairline
        Behavior on border.color { ColorAnimation { duration: VovevTheme.motionDuration; easing.type: Easing.InOutQuad } }
    }
}
