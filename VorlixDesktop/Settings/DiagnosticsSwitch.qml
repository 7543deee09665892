import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit

// One privacy switch of the diagnostics card: it shows `on` (the stored
// value) and asks for a flip; a failed store shows `errorText` and the reason.
ColumnLayout {
    id: row
    property string identifier
    property string title
    property bool on
    property string saveError
    property string errorText
    signal flipRequested()
    spacing: 4

    RowLayout {
        Layout.fillWidth: true
        Text {
            Layout.fillWidth: true
            text: row.title
            textFormat: Text.PlainText
            Accessible.ignored: true
            font: FontScale.paragraph
            color: VovevTheme.textPrimary
        }
        GlassSwitch {
            id: toggle
            objectName: row.objectName + "Toggle"
            Accessible.name: row.title
            Accessible.description: AccessibleIdentifiers.describe(row.identifier)
            checked: row.on
            Accessible.onToggleAction: row.flip()
            Accessible.onPressAction: row.flip()
            onToggled: row.flip()
        }
    }
    Text {
        objectName: row.objectName + "Error"
        Layout.fillWidth: true
        visible: row.saveError !== ""
        text: row.errorText + " " + row.saveError
        textFormat: Text.PlainText
        Accessible.name: text
        wrapMode: Text.Wrap
        font: FontScale.footnote
        color: VovevTheme.statusErr
    }

    function flip() {
        row.flipRequested()
        // Back to the stored value, whatever the flip did.
        toggle.checked = Qt.binding(() => row.on)
    }
}
