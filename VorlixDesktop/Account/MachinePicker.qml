import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit

// The in-page list of machines: an optional section title, a loading row while
// nothing is listed yet, and one selectable row per machine. Choosing a row
// sets selectedId and emits picked.
ColumnLayout {
    id: picker
    objectName: accessibilityPrefix

    // Item maps: id, title, subtitle, isLocal, isOnline (undefined when unknown).
    property var machines: []
    property var selectedId: undefined
    property string sectionTitle: ""
    property bool isLoading: false
    property string loadingLabel: ""
    property string accessibilityPrefix: "machine-picker"

    signal picked(var id)

    spacing: 8

    Text {
        objectName: picker.accessibilityPrefix + "-section"
        visible: picker.sectionTitle !== ""
        text: picker.sectionTitle.toUpperCase()
        textFormat: Text.PlainText
        font.family: FontScale.captionSemibold.family
        font.pixelSize: FontScale.captionSemibold.pixelSize
        font.weight: FontScale.captionSemibold.weight
        font.letterSpacing: 0.6
        color: VovevTheme.textMuted
    }

    RowLayout {
        objectName: picker.accessibilityPrefix + "-loading"
        Layout.alignment: Qt.AlignHCenter
        visible: picker.machines.length === 0 && picker.isLoading
        spacing: 8
        BusyIndicator {
            implicitWidth: 14
            implicitHeight: 14
            running: parent.visible
        }
        Text {
            text: picker.loadingLabel
            textFormat: Text.PlainText
            font: FontScale.caption
            color: VovevTheme.textMuted
        }
    }

    Repeater {
        model: picker.machines
        delegate: AbstractButton {
            id: row
            required property var modelData
            readonly property bool selected: picker.selectedId !== undefined && picker.selectedId !== null
                && Number(picker.selectedId) === Number(modelData.id)
            readonly property bool onlineKnown: modelData.isOnline !== undefined && modelData.isOnline !== null
            readonly property bool dimmed: !modelData.isLocal && onlineKnown && !modelData.isOnline

            objectName: picker.accessibilityPrefix + "-pick-" + modelData.id
            Layout.fillWidth: true
            hoverEnabled: true
            topPadding: 9
            bottomPadding: 9
            leftPadding: 11
            rightPadding: 11
            Accessible.name: modelData.title
            Accessible.description: selected ? "selected" : "unselected"
            onClicked: {
                picker.selectedId = modelData.id
                picker.picked(modelData.id)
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
            }
            contentItem: RowLayout {
                spacing: 10
                SymbolIcon {
                    name: row.modelData.isLocal ? "macwindow" : "server.rack"
                    size: 15
                    color: row.dimmed ? VovevTheme.textMuted : VovevTheme.accent
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 1
                    Text {
                        Layout.fillWidth: true
                        text: row.modelData.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: FontScale.body
                        color: VovevTheme.textPrimary
                    }
                    Text {
                        Layout.fillWidth: true
                        visible: text !== ""
                        text: row.modelData.subtitle !== undefined ? row.modelData.subtitle : ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: FontScale.footnote
                        color: VovevTheme.textMuted
                    }
                }
                RowLayout {
                    visible: !row.modelData.isLocal && row.onlineKnown
                    spacing: 5
                    Rectangle {
                        implicitWidth: 7
                        implicitHeight: 7
                        radius: 3.5
                        color: row.modelData.isOnline ? VovevTheme.running : VovevTheme.textMuted
                    }
                    Text {
                        text: (LanguageManager.language, LanguageManager.L(row.modelData.isOnline ? "Online" : "Offline"))
                        textFormat: Text.PlainText
                        font: FontScale.micro
                        color: row.modelData.isOnline ? VovevTheme.running : VovevTheme.textMuted
                    }
                }
                SymbolIcon {
                    name: row.selected ? "checkmark.circle.fill" : "circle"
                    size: 14
                    color: row.selected ? VovevTheme.accent : VovevTheme.hairline
                }
            }
        }
    }
}
