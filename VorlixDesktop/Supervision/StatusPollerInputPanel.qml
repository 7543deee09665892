import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.UiKit

// The body of the poller's input dialogs: title, message, a captioned text
// field and the buttons, the first of them the default one (also taken by
// Return in the field).
Item {
    id: panel
    property string title
    property string message
    property string caption
    property string placeholder
    property alias text: field.text
    property font fieldFont: FontScale.mono
    property int fieldAlignment: TextInput.AlignLeft
    property var buttons: ["OK"]
    signal chosen(int index, string text)

    implicitWidth: 380
    implicitHeight: column.implicitHeight + 40

    // Opaque: what lies beneath never shows through the dialog.
    Rectangle {
        objectName: "inputCard"
        anchors.fill: parent
        color: VovevTheme.base
    }
    VovevCard { anchors.fill: parent }
    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 20
        spacing: 10
        Text {
            objectName: "inputTitle"
            Layout.fillWidth: true
            text: panel.title
            textFormat: Text.PlainText
            Accessible.name: text
            wrapMode: Text.Wrap
            font: FontScale.subtitle
            color: VovevTheme.textPrimary
        }
        Text {
            objectName: "inputMessage"
            Layout.fillWidth: true
            visible: panel.message !== ""
            text: panel.message
            textFormat: Text.PlainText
            Accessible.name: text
            wrapMode: Text.Wrap
            font: FontScale.bodyRegular
            color: VovevTheme.textMuted
        }
        Text {
            Layout.fillWidth: true
            visible: panel.caption !== ""
            text: panel.caption
            textFormat: Text.PlainText
            Accessible.name: text
            font: FontScale.caption
            color: VovevTheme.textMuted
        }
        TextField {
            id: field
            objectName: "inputField"
            Layout.fillWidth: true
            focus: true
            font: panel.fieldFont
            horizontalAlignment: panel.fieldAlignment
            placeholderText: panel.placeholder
            Accessible.name: panel.placeholder !== "" ? panel.placeholder : panel.title
            selectByMouse: true
            color: VovevTheme.textPrimary
            onAccepted: panel.chosen(0, field.text)
            Component.onCompleted: forceActiveFocus()
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 6
            spacing: 8
            layoutDirection: Qt.RightToLeft
            Repeater {
                model: panel.buttons
                GlassButton {
                    required property int index
                    required property var modelData
                    objectName: "inputButton" + index
                    kind: index === 0 ? GlassButtonStyle.Prominent : GlassButtonStyle.Quiet
                    text: String(modelData)
                    onClicked: panel.chosen(index, field.text)
                }
            }
        }
    }
}
