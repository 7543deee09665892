import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.UiKit

// A clean-up: its title and what it would remove, and its button (a spinner
// while it runs).
RowLayout {
    id: row
    property string title
    property string subtitle
    property string buttonTitle
    property string symbol
    property bool running: false
    property bool enabledAction: true
    property bool prominent: false
    property string identifier
    signal requested()

    Layout.fillWidth: true
    spacing: 12

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        Text {
            text: row.title
            textFormat: Text.PlainText
            font: FontScale.body
            color: VovevTheme.textPrimary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            Layout.fillWidth: true
            text: row.subtitle
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            font: FontScale.footnote
            color: VovevTheme.textMuted
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    GlassButton {
        objectName: row.identifier
        kind: row.prominent ? GlassButtonStyle.Prominent : GlassButtonStyle.Quiet
        text: row.running ? "" : row.buttonTitle
        iconName: row.running ? "" : row.symbol
        font: FontScale.caption
        enabled: row.enabledAction && !row.running
        Accessible.name: row.buttonTitle
        Accessible.description: AccessibleIdentifiers.describe(objectName)
        onClicked: row.requested()
        ProgressSpinner {
            anchors.centerIn: parent
            visible: row.running
            running: row.running
            implicitWidth: 14
            implicitHeight: 14
        }
    }
}
