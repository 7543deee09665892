import QtQuick
import QtQuick.Layouts
import Vorlix.UiKit
import Vorlix.Shell

// One row of the status panel: symbol, title, optional subtitle, and a
// trailing control.
Item {
    id: row
    property string icon
    property string title
    property string subtitle
    property color tint: VovevTheme.iconMuted
    default property alias trailing: trailingSlot.data
    // Whether its texts are elements of their own; not inside a button, which
    // already carries the title.
    property bool textsAccessible: true

    implicitWidth: 280
    implicitHeight: Math.max(subtitle === "" ? 32 : 44, layout.implicitHeight + 12)

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 8
        SymbolIcon {
            Layout.preferredWidth: 16
            name: row.icon
            font: FontScale.menuRow
            color: row.tint
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            // Wraps, as the subtitle does: a title may be a whole sentence
            // (a failed update's reason), read whole in every language.
            Text {
                objectName: "menuRowTitle"
                Layout.fillWidth: true
                text: row.title
                textFormat: Text.PlainText
                Accessible.name: text
                Accessible.ignored: !row.textsAccessible
                wrapMode: Text.Wrap
                font: FontScale.menuRow
                color: VovevTheme.textPrimary
            }
            // Wraps: a subtitle says what a switch does, and is read whole.
            Text {
                objectName: "menuRowSubtitle"
                Layout.fillWidth: true
                visible: row.subtitle !== ""
                text: row.subtitle
                textFormat: Text.PlainText
                Accessible.name: text
                Accessible.ignored: !row.textsAccessible
                wrapMode: Text.Wrap
                font: FontScale.footnote
                color: VovevTheme.textMuted
            }
        }
        Item {
            id: trailingSlot
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
        }
    }
}
