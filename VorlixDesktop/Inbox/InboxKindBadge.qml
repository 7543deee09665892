import QtQuick
import Vorlix.UiKit
import Vorlix.Inbox

// The symbol of a notification's kind, 18 points wide, in its colour.
Item {
    id: badge
    property string kind

    readonly property int tone: InboxStyle.kindTone(kind)
    implicitWidth: 18
    implicitHeight: icon.implicitHeight

    SymbolIcon {
        id: icon
        anchors.centerIn: parent
        name: InboxStyle.kindSymbol(badge.kind)
        size: 13
        color: (VovevTheme.dark, VovevTheme.accent, VovevTheme.tone(badge.tone))
    }
}
