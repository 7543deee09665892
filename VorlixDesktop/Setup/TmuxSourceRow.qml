import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit

// One tmux server the daemon could mirror: a check mark on the one in use,
// its name, "Recommended" on the one with the most sessions, its session
// count. Disabled (and faded) while a switch runs.
Button {
    id: sourceRow
    property string sourceLabel
    property string sessionText
    property bool isSelected: false
    property bool isRecommended: false
    property bool isHovered: hovered
    hoverEnabled: true
    opacity: enabled ? 1 : 0.5
    leftPadding: 10
    rightPadding: 10
    topPadding: 7
    bottomPadding: 7
    implicitHeight: Math.max(26, contentItem.implicitHeight + topPadding + bottomPadding)
    // One choice of several to a screen reader, checked while in use; a
    // press only asks, so the check follows `isSelected` again after it.
    checkable: true
    checked: isSelected
    onToggled: checked = Qt.binding(() => sourceRow.isSelected)
    readonly property int accessibleRole: Accessible.RadioButton
    Accessible.name: sourceLabel
    Accessible.onPressAction: if (enabled) clicked()

    contentItem: RowLayout {
        spacing: 6
        SymbolIcon {
            Layout.preferredWidth: 14
            name: sourceRow.isSelected ? "checkmark" : "terminal"
            size: FontScale.caption.pixelSize
            color: sourceRow.isSelected ? VovevTheme.accent : VovevTheme.iconMuted
        }
        Text {
            text: sourceRow.sourceLabel
            textFormat: Text.PlainText
            font: sourceRow.isSelected ? FontScale.menuRowEmphasis : FontScale.menuRow
            color: VovevTheme.textPrimary
        }
        Rectangle {
            visible: sourceRow.isRecommended
            implicitWidth: recommended.implicitWidth + 10
            implicitHeight: recommended.implicitHeight + 4
            radius: 4
            // The badge's tint lies over the scheme's base, not over the
            // selected row's tint: its accent text reads as on any badge.
            color: VovevTheme.base
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: VovevColor.opacity(VovevTheme.accent, 0.14)
            }
            Text {
                id: recommended
                anchors.centerIn: parent
                text: qsTr("macos.tmux_source_header_control.recommended")
                textFormat: Text.PlainText
                font: FontScale.badge
                color: VovevTheme.accent
            }
        }
        Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
        Text {
            text: sourceRow.sessionText
            textFormat: Text.PlainText
            font: FontScale.footnote
            color: VovevTheme.textMuted
        }
    }
    background: Rectangle {
        color: sourceRow.isSelected ? VovevColor.opacity(VovevTheme.accent, 0.22)
             : sourceRow.isHovered ? VovevTheme.hoverFill : "transparent"
        border.width: sourceRow.isSelected ? 1 : 0
        border.color: VovevColor.opacity(VovevTheme.accent, 0.45)
        Behavior on color { ColorAnimation { duration: VovevTheme.motionDuration } }
        FocusRing { shown: sourceRow.visualFocus }
    }
}
