import QtQuick
import QtQuick.Layouts
import Vorlix.UiKit
import Vorlix.Shell

// The header of a status panel recovery section: a titled label in one
// colour above a footnote, or a warning line (error-coloured symbol, plain
// title) above a footnote indented under the title.
ColumnLayout {
    id: header
    property string symbol
    property string title
    property string body
    property color tint: VovevTheme.statusErr
    property bool warningLine: false

    Layout.fillWidth: true
    Layout.leftMargin: 14
    Layout.rightMargin: 14
    Layout.topMargin: 4
    Layout.bottomMargin: 4
    spacing: 1

    RowLayout {
        Layout.fillWidth: true
        spacing: header.warningLine ? 10 : 6
        SymbolIcon {
            Layout.preferredWidth: 16
            Layout.preferredHeight: titleText.font.pixelSize * 1.4
            Layout.alignment: Qt.AlignTop
            name: header.symbol
            font: header.warningLine ? FontScale.menuRow : FontScale.menuRowEmphasis
            color: header.warningLine ? VovevTheme.statusErr : header.tint
        }
        Text {
            id: titleText
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            text: header.title
            textFormat: Text.PlainText
            Accessible.name: text
            wrapMode: Text.Wrap
            font: FontScale.menuRowEmphasis
            color: header.warningLine ? VovevTheme.textPrimary : header.tint
        }
    }
    Text {
        Layout.fillWidth: true
        Layout.leftMargin: header.warningLine ? 26 : 0
        text: header.body
        textFormat: Text.PlainText
        Accessible.name: text
        wrapMode: Text.Wrap
        font: FontScale.footnote
        color: VovevTheme.textMuted
    }
}
