import QtQuick
import QtQuick.Controls.Basic
import Vorlix.UiKit

// The sidebar's one-line search field: no border, background or focus ring
// of its own; every edit reaches `edited` at once.
TextField {
    id: field
    property color textColor: VovevTheme.textPrimary
    signal edited(string text)

    objectName: "sidebarSearchField"
    color: textColor
    // Nearly the text's own colour: on the sidebar's floor over a photo a
    // fainter one dips under 4.5:1.
    placeholderTextColor: VovevColor.opacity(textColor, 0.9)
    font: FontScale.body
    background: null
    leftPadding: 0
    rightPadding: 0
    topPadding: 0
    bottomPadding: 0
    verticalAlignment: TextInput.AlignVCenter
    selectByMouse: true
    Accessible.name: placeholderText
    onTextEdited: edited(text)
}
