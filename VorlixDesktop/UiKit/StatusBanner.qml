import QtQuick
import QtQuick.Layouts
import Vorlix.UiKit

// A full-width error or warning block: a symbol and a wrapped message.
Rectangle {
    id: banner
    // "error" or "warning"
    property string tone: "error"
    property string icon: "exclamationmark.triangle"
    property string message
    readonly property color toneColor: tone === "warning" ? VovevTheme.statusWarn : VovevTheme.statusErr

    Layout.fillWidth: true
    implicitWidth: row.implicitWidth + 24
    implicitHeight: row.implicitHeight + 24
    radius: 0
    color: VovevColor.opacity(toneColor, 0.1)
    border.width: 1
    border.color: VovevColor.opacity(toneColor, 0.35)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8
        SymbolIcon {
            objectName: "bannerIcon"
            Layout.alignment: Qt.AlignTop
            name: banner.icon
            size: 13
            color: banner.toneColor
        }
        Text {
            objectName: "bannerMessage"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            text: banner.message
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: FontScale.paragraph
            color: VovevTheme.textPrimary
        }
    }
}
