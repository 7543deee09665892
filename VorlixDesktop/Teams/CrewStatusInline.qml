import QtQuick
import QtQuick.Layouts
import Vorlix.UiKit

// A symbol in a status colour and a short muted line beside it, spoken as
// it comes (an outcome the user waited for).
RowLayout {
    id: line
    property string text
    property string icon
    property color tint: VovevTheme.statusOk
    spacing: 5
    SymbolIcon {
        Layout.alignment: Qt.AlignTop
        name: line.icon
        size: 11
        color: line.tint
    }
    Text {
        id: words
        Layout.fillWidth: true
        text: line.text
        textFormat: Text.PlainText
        font: FontScale.caption
        color: VovevTheme.textMuted
        wrapMode: Text.Wrap
        Layout.preferredHeight: implicitHeight
        maximumLineCount: 2
        elide: Text.ElideRight
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }
    readonly property SpokenNotice notice: SpokenNotice { item: words; text: words.text }
}
