import QtQuick
import QtQuick.Layouts
import Vorlix.UiKit

// The body of a window-attached alert, 360 px wide whatever it says: title,
// message and its buttons, the first of them the default (prominent) one.
Item {
    id: panel
    property string title
    property string message
    property var buttons: ["OK"]
    signal chosen(int index)

    implicitWidth: 360
    implicitHeight: column.implicitHeight + 40

    // Opaque: what lies beneath never shows through the dialog.
    Rectangle {
        objectName: "alertCard"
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
            objectName: "alertTitle"
            Layout.fillWidth: true
            text: panel.title
            textFormat: Text.PlainText
            Accessible.name: text
            wrapMode: Text.Wrap
            font: FontScale.subtitle
            color: VovevTheme.textPrimary
        }
        Text {
            objectName: "alertMessage"
            Layout.fillWidth: true
            visible: panel.message !== ""
            text: panel.message
            textFormat: Text.PlainText
            Accessible.name: text
            wrapMode: Text.Wrap
            font: FontScale.bodyRegular
            color: VovevTheme.textMuted
        }
        // The buttons from the right; those that do not fit go to the next line.
        Flow {
            Layout.fillWidth: true
            Layout.topMargin: 6
            spacing: 8
            layoutDirection: Qt.RightToLeft
            Repeater {
                model: panel.buttons
                GlassButton {
                    required property int index
                    required property var modelData
                    objectName: "alertButton" + index
                    kind: index === 0 ? GlassButtonStyle.Prominent : GlassButtonStyle.Quiet
                    text: String(modelData)
                    onClicked: panel.chosen(index)
                }
            }
        }
    }
}
