import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.UiKit
import Vorlix.Shell

// A status panel row with the kit's switch. The switch always shows the setting's
// real state: a flip asks the owner (`flipRequested`) and the switch follows
// whatever the setting then says; a change that could not be saved shows why.
ColumnLayout {
    id: row
    property bool on: false
    property string symbol
    property string title
    property string subtitle
    property string saveError
    signal flipRequested()

    spacing: 0
    MenuPopoverRow {
        Layout.fillWidth: true
        icon: row.symbol
        title: row.title
        subtitle: row.subtitle
        tint: row.on ? VovevTheme.accent : VovevTheme.iconMuted
        GlassSwitch {
            id: toggle
            objectName: "switch"
            checked: row.on
            Accessible.name: row.title
            Accessible.description: row.subtitle
            Accessible.onToggleAction: { toggle.toggle(); toggle.toggled() }
            Accessible.onPressAction: { toggle.toggle(); toggle.toggled() }
            onToggled: {
                row.flipRequested()
                checked = Qt.binding(() => row.on)
            }
        }
    }
    Text {
        objectName: "saveError"
        visible: row.saveError !== ""
        Layout.fillWidth: true
        Layout.leftMargin: 36
        Layout.rightMargin: 12
        Layout.bottomMargin: 4
        text: row.saveError
        textFormat: Text.PlainText
        Accessible.name: text
        wrapMode: Text.Wrap
        font: FontScale.footnote
        color: VovevTheme.statusErr
    }
}
