import QtQuick
import Vorlix.UiKit
import Vorlix.Foundation
import Vorlix.Panes
import Vorlix.TerminalViewer

// One line of status for the viewer's selected pane: live (the accent dot,
// breathing under a running-pulse driver) or idle with the age of the last
// update, reconnecting with the attempt, updates interrupted, or pane ended;
// nothing in the other states. It keeps no timer: the age is worked out
// again whenever the model changes what it shows.
Item {
    id: indicator
    objectName: "liveStatusIndicator"

    required property TerminalViewerModel viewerModel

    readonly property liveStatus status: LiveStatusRules.present(viewerModel.state,
                                                                 viewerModel.transcript.terminalFeedHealth,
                                                                 viewerModel.transcript.lastUpdate)
    readonly property bool shown: status.kind !== "hidden"
    readonly property bool dotRow: status.kind === "live" || status.kind === "idle"
    readonly property color labelColor: status.kind === "reconnecting" ? VovevTheme.reconnecting
                                        : status.kind === "interrupted" ? VovevTheme.statusWarn : VovevTheme.textMuted
    readonly property string text: {
        LanguageManager.language
        switch (status.kind) {
        case "reconnecting": return LanguageManager.fill(qsTr("macos.terminal.reconnecting_attempt"), [status.attempt])
        case "interrupted": return qsTr("macos.terminal_viewer_window.updates_interrupted_retrying")
        case "ended": return qsTr("macos.terminal_viewer_window.pane_ended")
        case "live":
        case "idle": return status.liveText
        }
        return ""
    }

    implicitWidth: shown ? row.implicitWidth : 0
    implicitHeight: shown ? row.implicitHeight : 0
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    Accessible.ignored: !shown

    Row {
        id: row
        visible: indicator.shown
        spacing: indicator.dotRow ? 6 : 4
        Rectangle {
            objectName: "liveStatusDot"
            anchors.verticalCenter: parent.verticalCenter
            visible: indicator.dotRow
            width: 8
            height: 8
            radius: 4
            color: indicator.status.kind === "live" ? VovevTheme.accent : VovevTheme.textMuted
            // Only the live dot breathes, and only under a pulse driver.
            scale: indicator.status.kind === "live" && RunningPulse.phase ? 1 + 0.2 * RunningPulse.level : 1
        }
        SymbolIcon {
            objectName: "liveStatusSymbol"
            anchors.verticalCenter: parent.verticalCenter
            visible: !indicator.dotRow
            name: indicator.status.kind === "reconnecting" ? "arrow.triangle.2.circlepath"
                  : indicator.status.kind === "interrupted" ? "exclamationmark.triangle.fill" : "xmark.circle"
            size: FontScale.caption.pixelSize
            color: indicator.labelColor
        }
        Text {
            objectName: "liveStatusText"
            anchors.verticalCenter: parent.verticalCenter
            text: indicator.text
            textFormat: Text.PlainText
            font: FontScale.caption
            color: indicator.labelColor
        }
    }
}
