import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.UiKit
import Vorlix.Inbox

// One chip of the segment picker: its symbol, title and unread count.
AbstractButton {
    id: chip
    property string symbol
    property bool selected: false
    property int unreadCount: 0

    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    checkable: false
    implicitWidth: row.implicitWidth + 24
    implicitHeight: row.implicitHeight + 14
    Accessible.role: Accessible.PageTab
    Accessible.name: text
    Accessible.description: unreadCount > 0 ? String(unreadCount) : ""
    Accessible.selected: selected
    Accessible.onPressAction: clicked()

    background: Item {
        VovevCard { anchors.fill: parent }
        Rectangle {
            anchors.fill: parent
            color: chip.selected ? VovevColor.opacity(VovevTheme.accent, 0.2)
                : chip.hovered ? VovevTheme.hoverFill : "transparent"
            border.width: chip.selected ? 1 : 0
            border.color: VovevColor.opacity(VovevTheme.accent, 0.5)
        }
        FocusRing { shown: chip.visualFocus }
    }

    contentItem: RowLayout {
        id: row
        spacing: 6
        readonly property color ink: chip.selected ? VovevTheme.textPrimary : VovevTheme.textMuted
        SymbolIcon {
            name: chip.symbol
            size: 11
            font.weight: Font.DemiBold
            color: row.ink
        }
        Text {
            text: chip.text
            textFormat: Text.PlainText
            font: FontScale.caption
            color: row.ink
        }
        InboxCountBadge {
            visible: chip.unreadCount >= 1
            count: chip.unreadCount
            // Muted while not chosen (dimmer in the dark scheme, where the muted ink is light).
            fill: chip.selected ? VovevTheme.accent
                : VovevTheme.dark ? VovevColor.opacity(VovevTheme.textMuted, 0.35) : VovevTheme.textMuted
        }
    }
}
