import QtQuick
import Vorlix.UiKit
import Vorlix.NativeTerminals

// The slash commands the draft matches, above the composer: the highlighted
// row follows the keyboard and the pointer (the last hovered row stays
// highlighted); a click reports the row.
Item {
    id: palette

    required property SlashCommandPaletteModel commands
    required property int highlightedIndex
    signal hoveredRow(int row)
    signal selected(int row)

    width: 260
    implicitHeight: column.implicitHeight + 12

    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 6
        anchors.leftMargin: 0
        radius: 10
        color: Qt.rgba(0, 0, 0, 0.22)
        z: -2
    }
    Rectangle {
        id: surface
        anchors.fill: parent
        radius: 10
        gradient: Gradient {
            GradientStop { position: 0; color: VovevTheme.panel }
            GradientStop { position: 1; color: VovevColor.opacity(VovevTheme.panel, 0.92) }
        }
        border.width: 1
        border.color: VovevTheme.hairline
    }
    StableVovevGlass {
        anchors.fill: surface
        target: surface
        tint: VovevTheme.panel
        cornerRadius: 10
        z: -1
    }

    Column {
        id: column
        x: 6
        y: 6
        width: parent.width - 12
        spacing: 2

        Repeater {
            model: palette.commands
            delegate: Rectangle {
                id: row
                required property int index
                required property string name
                required property string summary
                required property string accessibleText
                readonly property bool highlighted: index === palette.highlightedIndex

                objectName: "paletteRow_" + name
                width: column.width
                height: 23
                radius: 6
                color: highlighted ? VovevColor.opacity(VovevTheme.accent, 0.16) : "transparent"
                Accessible.role: Accessible.Button
                Accessible.name: accessibleText
                Accessible.onPressAction: palette.selected(row.index)

                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 8
                    width: parent.width - 16
                    spacing: 7
                    SymbolIcon {
                        width: 14
                        name: "terminal"
                        font: FontScale.caption
                        color: row.highlighted ? VovevTheme.accent : VovevTheme.textMuted
                    }
                    Text {
                        id: commandText
                        text: "/" + row.name
                        textFormat: Text.PlainText
                        Accessible.ignored: true
                        font: FontScale.body
                        color: VovevTheme.textPrimary
                    }
                    Text {
                        width: Math.max(0, parent.width - 14 - commandText.width - 14)
                        text: row.summary
                        textFormat: Text.PlainText
                        Accessible.ignored: true
                        elide: Text.ElideRight
                        font: FontScale.footnote
                        color: VovevTheme.textMuted
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    hoverEnabled: true
                    onEntered: palette.hoveredRow(row.index)
                    onClicked: palette.selected(row.index)
                }
            }
        }
    }
}
