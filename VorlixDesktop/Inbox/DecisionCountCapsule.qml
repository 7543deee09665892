import QtQuick
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Inbox

// The number of open decisions in the warning colour, on a capsule of it.
Rectangle {
    id: capsule
    property int count: 0

    readonly property string text: (LanguageManager.language, InboxStyle.decisionCount(count))
    implicitWidth: label.implicitWidth + 12
    implicitHeight: label.implicitHeight + 4
    radius: height / 2
    color: VovevColor.opacity(VovevTheme.statusWarn, 0.15)
    border.width: 1
    border.color: VovevColor.opacity(VovevTheme.statusWarn, 0.45)
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Text {
        id: label
        anchors.centerIn: parent
        text: capsule.text
        textFormat: Text.PlainText
        font: FontScale.micro
        color: CardInk.ink(VovevTheme.statusWarn, VovevTheme.textPrimary, VovevTheme.dark)
        Accessible.ignored: true
    }
}
