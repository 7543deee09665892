import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Routing

// One agent kind in a team's edit card: its name and switch; while on, its
// weight and highest difficulty.
Item {
    id: editor
    required property RoutingConfigStore store
    required property string kind
    required property string label
    required property bool isEnabled
    required property var weight
    required property string maxDifficulty

    objectName: "routing-team-edit-" + kind
    implicitHeight: column.implicitHeight + 20
    Layout.fillWidth: true

    VovevCard { anchors.fill: parent; cornerRadius: 8 }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 10
        spacing: 8
        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: editor.label
                textFormat: Text.PlainText
                font: FontScale.subtitle
                color: VovevTheme.textPrimary
                Accessible.name: text
            }
            Switch {
                id: toggle
                palette.dark: VovevTheme.accent
                objectName: "routing-team-edit-" + editor.kind + "-enabled"
                checked: editor.isEnabled
                Accessible.name: editor.label
                Accessible.description: AccessibleIdentifiers.describe(objectName)
                Accessible.onToggleAction: { toggle.toggle(); toggle.toggled() }
                Accessible.onPressAction: { toggle.toggle(); toggle.toggled() }
                onToggled: {
                    editor.store.setEnabled(editor.kind, checked)
                    checked = Qt.binding(() => editor.isEnabled)
                }
            }
        }
        RowLayout {
            visible: editor.isEnabled
            Layout.fillWidth: true
            spacing: 12
            Text {
                text: qsTr("macos.crew_routing_section.weight")
                textFormat: Text.PlainText
                font: FontScale.caption
                color: VovevTheme.textMuted
            }
            Slider {
                id: slider
                objectName: "routing-team-edit-" + editor.kind + "-weight"
                Layout.fillWidth: true
                from: 0
                to: 100
                stepSize: 1
                value: Math.min(Number(editor.weight), 100)
                palette.dark: VovevTheme.accent
                Accessible.name: qsTr("macos.crew_routing_section.weight") + " " + editor.label
                onMoved: {
                    editor.store.setWeight(editor.kind, value)
                    value = Qt.binding(() => Math.min(Number(editor.weight), 100))
                }
            }
            Text {
                Layout.preferredWidth: 30
                horizontalAlignment: Text.AlignRight
                text: LanguageManager.fill(qsTr("macos.routing.weight_value"), [Number(editor.weight)])
                textFormat: Text.PlainText
                font: FontScale.mono
                color: VovevTheme.textMuted
            }
            RoutingDifficultyPicker {
                identifier: "routing-team-edit-" + editor.kind + "-maxDifficulty"
                objectName: identifier
                Layout.preferredWidth: 200
                maxDifficulty: editor.maxDifficulty
                onPicked: value => editor.store.setMaxDifficulty(editor.kind, value)
            }
        }
    }
}
