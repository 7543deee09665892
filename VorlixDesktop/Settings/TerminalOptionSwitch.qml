import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit

// One terminal option switch: its title and help text beside a switch that
// shows the stored value and asks for the opposite.
RowLayout {
    id: option
    property string identifier
    property string title
    property string help
    property bool on
    signal changeRequested(bool on)
    spacing: 12

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 3
        Text {
            Layout.fillWidth: true
            text: option.title
            textFormat: Text.PlainText
            Accessible.ignored: true
            wrapMode: Text.Wrap
            font: FontScale.paragraph
            color: VovevTheme.textPrimary
        }
        Text {
            Layout.fillWidth: true
            text: option.help
            textFormat: Text.PlainText
            Accessible.name: text
            wrapMode: Text.Wrap
            font: FontScale.footnote
            color: VovevTheme.textMuted
        }
    }
    GlassSwitch {
        id: toggle
        objectName: option.identifier
        Layout.alignment: Qt.AlignTop
        Accessible.name: option.title
        Accessible.description: AccessibleIdentifiers.describe(option.identifier)
        checked: option.on
        Accessible.onToggleAction: option.flip()
        Accessible.onPressAction: option.flip()
        onToggled: option.flip()
    }

    function flip() {
        option.changeRequested(!option.on)
        toggle.checked = Qt.binding(() => option.on)
    }
}
