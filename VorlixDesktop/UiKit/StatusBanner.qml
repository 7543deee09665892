import QtQuick
import QtQuick.Layouts
import Vorlix.UiKit

// A full-width block in a tone (an error, a warning, an outcome): a symbol
// and a wrapped message, and, when it can be dismissed, a close button.
Rectangle {
    id: banner
    property int tone: Tone.Error
    property string icon: "exclamationmark.triangle"
    property string message
    // The close button's accessible name; no button without one.
    property string dismissName
    property alias dismissButton: dismiss
    readonly property color toneColor: (VovevTheme.dark, VovevTheme.accent, VovevTheme.tone(tone))
    signal dismissed()

    Layout.fillWidth: true
    implicitWidth: symbol.implicitWidth + 8 + message.implicitWidth + 24 + (dismiss.visible ? dismiss.implicitWidth + 8 : 0)
    implicitHeight: Math.max(symbol.implicitHeight, message.implicitHeight, dismiss.visible ? dismiss.implicitHeight : 0) + 24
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
        width: Math.max(0, banner.width - x - 12 - (dismiss.visible ? dismiss.width + 8 : 0))
        text: banner.message
        textFormat: Text.PlainText
        Accessible.name: text
        wrapMode: Text.Wrap
        font: FontScale.paragraph
        color: VovevTheme.textPrimary
    }
    GlassButton {
        id: dismiss
        objectName: "bannerDismiss"
        visible: banner.dismissName !== ""
        anchors.right: parent.right
        anchors.rightMargin: 12
        y: 12
        kind: GlassButtonStyle.Quiet
        compact: true
        iconName: "xmark"
        text: ""
        Accessible.name: banner.dismissName
        onClicked: banner.dismissed()
    }
}
