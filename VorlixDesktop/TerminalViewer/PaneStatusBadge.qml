import QtQuick
import Vorlix.UiKit
import Vorlix.TerminalViewer

// A pane's status caption on a chip capsule edged in the status colour
// (primary text when emphasised, else green while running, else muted),
// with a green dot while running. A blank caption draws nothing.
Item {
    id: badge
    objectName: "paneStatusBadge"

    property bool isRunning: false
    property string caption
    property bool isEmphasized: false

    // The roster's "running" and "idle" are worded in the language shown, as the header words them.
    readonly property string trimmedCaption: PaneBadgeRules.statusCaption(caption)
    readonly property string shownCaption: trimmedCaption === "running" ? qsTr("macos.pane_header_bar.running")
        : trimmedCaption === "idle" ? qsTr("macos.pane_header_bar.idle") : trimmedCaption
    readonly property bool shown: shownCaption.length > 0
    readonly property color statusColor: isEmphasized ? VovevTheme.textPrimary
                                                      : isRunning ? VovevTheme.statusOk : VovevTheme.textMuted

    implicitWidth: shown ? row.implicitWidth + 8 : 0
    implicitHeight: shown ? row.implicitHeight + 2 : 0
    Accessible.role: Accessible.StaticText
    Accessible.name: shownCaption
    Accessible.ignored: !shown

    BadgeCapsule {
        visible: badge.shown
        fill: VovevTheme.chipFill
        stroke: VovevColor.opacity(badge.statusColor, 0.65)
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 3
        visible: badge.shown
        Rectangle {
            objectName: "paneStatusDot"
            anchors.verticalCenter: parent.verticalCenter
            visible: badge.isRunning
            width: 4
            height: 4
            radius: 2
            color: VovevTheme.statusOk
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: badge.shownCaption
            textFormat: Text.PlainText
            font.pixelSize: 9
            font.weight: Font.Medium
            color: badge.statusColor
        }
    }
    HoverHandler {
        id: hover
        enabled: badge.shown
    }
    PlainToolTip {
        visible: hover.hovered
        text: badge.shownCaption
    }
}
