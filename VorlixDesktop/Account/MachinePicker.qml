import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Account

// The in-page list of machines: an optional section title, a loading row while
// nothing is listed yet, and one selectable row per machine, at most
// `maximumListHeight` high (the rest scrolls; only the rows in sight are
// made). Choosing a row sets selectedId and emits picked.
ColumnLayout {
    id: picker
    objectName: accessibilityPrefix
    Accessible.role: Accessible.Grouping
    Accessible.description: AccessibleIdentifiers.describe(objectName)

    // The machines, and which one is chosen (none unless hasSelection).
    property MachinePickerListModel machines: null
    property bool hasSelection: false
    property double selectedId: 0
    property string sectionTitle: ""
    property bool isLoading: false
    property string loadingLabel: ""
    property string accessibilityPrefix: "machine-picker"
    property real maximumListHeight: 100000

    signal picked(double id)

    spacing: 8

    Text {
        objectName: picker.accessibilityPrefix + "-section"
        Accessible.description: AccessibleIdentifiers.describe(objectName)
        visible: picker.sectionTitle !== ""
        text: picker.sectionTitle.toUpperCase()
        textFormat: Text.PlainText
        Accessible.name: text
        font.family: FontScale.captionSemibold.family
        font.pixelSize: FontScale.captionSemibold.pixelSize
        font.weight: FontScale.captionSemibold.weight
        font.letterSpacing: 0.6
        color: VovevTheme.textMuted
    }

    RowLayout {
        objectName: picker.accessibilityPrefix + "-loading"
        Accessible.role: Accessible.Grouping
        Accessible.description: AccessibleIdentifiers.describe(objectName)
        Layout.alignment: Qt.AlignHCenter
        visible: (!picker.machines || picker.machines.count === 0) && picker.isLoading
        spacing: 8
        ProgressSpinner {
            implicitWidth: 14
            implicitHeight: 14
            running: parent.visible
        }
        Text {
            text: picker.loadingLabel
            textFormat: Text.PlainText
            Accessible.name: text
            font: FontScale.caption
            color: VovevTheme.textMuted
        }
    }

    ListView {
        id: list
        objectName: picker.accessibilityPrefix + "-list"
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(contentHeight, picker.maximumListHeight)
        visible: count > 0
        clip: true
        spacing: picker.spacing
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        // Tab onto a row out of sight scrolls the list to it.
        readonly property FocusScrollFollower focusFollower: FocusScrollFollower { flickable: list }
        model: picker.machines
        delegate: AbstractButton {
            id: row
            required property machinePickerItem machine
            readonly property bool selected: picker.hasSelection && picker.selectedId === machine.id
            readonly property bool onlineKnown: machine.isOnlineKnown
            readonly property bool dimmed: !machine.isLocal && onlineKnown && !machine.isOnline

            HeldPlace { id: place; item: row }

            objectName: picker.accessibilityPrefix + "-pick-" + machine.id
            width: list.width
            hoverEnabled: true
            topPadding: 9
            bottomPadding: 9
            leftPadding: 11
            rightPadding: 11
            Accessible.name: OutsideName.shown(machine.title)
            Accessible.description: AccessibleIdentifiers.describe(objectName, selected ? qsTr("macos.machine_picker.selected")
                                                                                : qsTr("macos.machine_picker.unselected"))
            Accessible.selectable: true
            Accessible.selected: selected
            Accessible.onPressAction: clicked()
            onPressed: place.pressStarted()
            onClicked: {
                if (!place.takePress())
                    return
                picker.selectedId = machine.id
                picker.hasSelection = true
                picker.picked(machine.id)
            }

            background: Item {
                VovevCard {
                    anchors.fill: parent
                    cornerRadius: 0
                }
                Rectangle {
                    anchors.fill: parent
                    visible: row.selected
                    color: VovevColor.opacity(VovevTheme.accent, 0.14)
                    border.width: 1
                    border.color: VovevColor.opacity(VovevTheme.accent, 0.4)
                }
                FocusRing { shown: row.visualFocus }
            }
            contentItem: RowLayout {
                spacing: 10
                SymbolIcon {
                    name: row.machine.isLocal ? "macwindow" : "server.rack"
                    size: 15
                    color: row.dimmed ? VovevTheme.textMuted : VovevTheme.accent
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 1
                    Text {
                        Layout.fillWidth: true
                        text: OutsideName.shown(row.machine.title)
                        textFormat: Text.PlainText
                        Accessible.name: text
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: FontScale.body
                        color: VovevTheme.textPrimary
                    }
                    Text {
                        Layout.fillWidth: true
                        visible: text !== ""
                        text: row.machine.subtitle
                        textFormat: Text.PlainText
                        Accessible.name: text
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: FontScale.footnote
                        color: VovevTheme.textMuted
                    }
                }
                RowLayout {
                    visible: !row.machine.isLocal && row.onlineKnown
                    spacing: 5
                    Rectangle {
                        implicitWidth: 7
                        implicitHeight: 7
                        radius: 3.5
                        color: row.machine.isOnline ? VovevTheme.running : VovevTheme.textMuted
                    }
                    Text {
                        text: qsTr(row.machine.isOnline ? "Online" : "Offline")
                        textFormat: Text.PlainText
                        Accessible.name: text
                        font: FontScale.micro
                        color: row.machine.isOnline ? VovevTheme.statusOk : VovevTheme.textMuted
                    }
                }
                SymbolIcon {
                    name: row.selected ? "checkmark.circle.fill" : "circle"
                    size: 14
                    color: row.selected ? VovevTheme.accent : VovevTheme.iconMuted
                }
            }
        }
    }
}
