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
    implicitWidth: symbol.implicitWidth + 8 + message.implicitWidth + 24
    implicitHeight: Math.max(symbol.implicitHeight, message.implicitHeight) + 24
    radius: 0
    color: VovevColor.opacity(toneColor, 0.1)
    border.width: 1
    border.color: VovevColor.opacity(toneColor, 0.35)

    SymbolIcon {
        id: symbol
        objectName: "bannerIcon"
        x: 12
        y: 12
        height: message.lineCount > 0 ? message.implicitHeight / message.lineCount : implicitHeight
        name: banner.icon
        size: 13
        color: banner.toneColor
    }
    Text {
        id: message
        objectName: "bannerMessage"
        x: symbol.x + symbol.width + 8
        y: 12
        width: Math.max(0, banner.width - x - 12)
        text: banner.message
        textFormat: Text.PlainText
        Accessible.name: text
        wrapMode: Text.Wrap
        font: FontScale.paragraph
        color: VovevTheme.textPrimary
    }
}
