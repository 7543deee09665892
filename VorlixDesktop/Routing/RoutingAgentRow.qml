import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Routing

// One agent kind on the routing page: its mark and name, "MAIN" for the main
// agent, whether its tool is installed here, and its switch; while on, a
// customize button that shows its weight and highest task difficulty.
Item {
    id: row
    required property RoutingConfigStore store
    required property string kind
    required property string label
    required property bool isEnabled
    required property var weight
    required property string maxDifficulty
    required property bool isMain
    // null while the tools are still being looked for.
    property var installed: null
    property bool expanded: false
    signal expandToggled()


    objectName: "routing-agent-row-" + kind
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
            spacing: 8
            RoutingKindMark { kind: row.kind }
            Text {
                text: row.label
                textFormat: Text.PlainText
                font: FontScale.subtitle
                color: VovevTheme.textPrimary
                Accessible.name: text
            }
            Rectangle {
                objectName: "routing-agent-" + row.kind + "-main"
                visible: row.isMain
                implicitWidth: mainText.implicitWidth + 10
                implicitHeight: mainText.implicitHeight + 4
                radius: height / 2
                color: VovevTheme.chipFill
                Text {
                    id: mainText
                    anchors.centerIn: parent
                    text: "MAIN"
                    textFormat: Text.PlainText
                    font: FontScale.micro
                    color: VovevTheme.textPrimary
                    Accessible.name: text
                }
            }
            Item { Layout.fillWidth: true }
            Text {
                objectName: "routing-agent-" + row.kind + "-installation"
                text: row.installed === null ? qsTr("macos.settings.agent.checking")
                    : row.installed ? qsTr("Installed") : qsTr("Not installed")
                textFormat: Text.PlainText
                font: FontScale.caption
                color: row.installed === true ? VovevTheme.statusOk : VovevTheme.textMuted
                Accessible.name: text
                Accessible.description: AccessibleIdentifiers.describe(objectName)
            }
            Button {
                id: customize
                objectName: "routing-agent-" + row.kind + "-customize"
                // Kept in the row while off (a button shown later inside a
                // hidden page would keep a stale place in the layout).
                opacity: row.isEnabled ? 1 : 0
                enabled: row.isEnabled
                Accessible.ignored: !row.isEnabled
                flat: true
                padding: 4
                text: qsTr("macos.settings.agent.customize")
                font: FontScale.caption
                Accessible.name: text + " " + row.label
                Accessible.description: AccessibleIdentifiers.describe(objectName)
                Accessible.onPressAction: clicked()
                onClicked: row.expandToggled()
                background: Rectangle {
                    radius: 4
                    color: customize.hovered ? VovevTheme.hoverFill : "transparent"
                }
                contentItem: Row {
                    spacing: 4
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: customize.text
                        textFormat: Text.PlainText
                        font: customize.font
                        color: VovevTheme.textPrimary
                    }
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: row.expanded ? "chevron.down" : "chevron.right"
                        size: 11
                        color: VovevTheme.textMuted
                    }
                }
            }
            Switch {
                id: toggle
                palette.dark: VovevTheme.accent
                objectName: "routing-agent-" + row.kind + "-enabled"
                checked: row.isEnabled
                Accessible.name: row.label
                Accessible.description: AccessibleIdentifiers.describe(objectName)
                Accessible.onToggleAction: { toggle.toggle(); toggle.toggled() }
                Accessible.onPressAction: { toggle.toggle(); toggle.toggled() }
                onToggled: {
                    row.store.setEnabled(row.kind, checked)
                    checked = Qt.binding(() => row.isEnabled)
                }
            }
        }

        // Weight and highest difficulty, while on and expanded.
        ColumnLayout {
            visible: row.isEnabled && row.expanded
            Layout.fillWidth: true
            spacing: 6
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Text {
                    Layout.preferredWidth: 66
                    text: qsTr("macos.settings.agent.weight")
                    textFormat: Text.PlainText
                    font: FontScale.caption
                    color: VovevTheme.textMuted
                }
                Slider {
                    id: slider
                    objectName: "routing-agent-" + row.kind + "-weight"
                    Layout.fillWidth: true
                    from: 0
                    to: 100
                    stepSize: 1
                    value: Math.min(Number(row.weight), 100)
                    palette.dark: VovevTheme.accent
                    Accessible.name: qsTr("macos.settings.agent.weight") + " " + row.label
                    Accessible.description: AccessibleIdentifiers.describe(objectName)
                    onMoved: {
                        row.store.setWeight(row.kind, value)
                        value = Qt.binding(() => Math.min(Number(row.weight), 100))
                    }
                }
                Text {
                    Layout.preferredWidth: 32
                    horizontalAlignment: Text.AlignRight
                    text: LanguageManager.fill(qsTr("macos.routing.weight_value"), [Number(row.weight)])
                    textFormat: Text.PlainText
                    font: FontScale.mono
                    color: VovevTheme.textMuted
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Text {
                    Layout.preferredWidth: 66
                    text: qsTr("macos.settings.agent.max_tier")
                    textFormat: Text.PlainText
                    font: FontScale.caption
                    color: VovevTheme.textMuted
                }
                RoutingDifficultyPicker {
                    identifier: "routing-agent-" + row.kind + "-maxDifficulty"
                    objectName: identifier
                    maxDifficulty: row.maxDifficulty
                    onPicked: value => row.store.setMaxDifficulty(row.kind, value)
                }
                Item { Layout.fillWidth: true }
            }
        }
    }
}
