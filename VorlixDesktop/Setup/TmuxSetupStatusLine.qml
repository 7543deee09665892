import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Setup

// The tmux setup's one-line state under the setup rows: what it is doing or
// how it ended, "Try Again" after a failure, and "Undo" while the home holds
// a setup it can take back. Hidden while nothing was started.
RowLayout {
    id: line
    objectName: "tmuxSetupStatusLine"
    readonly property TmuxSetupManager tmuxSetup: TmuxSetupManager
    readonly property int kind: tmuxSetup.kind
    visible: kind !== TmuxSetupManager.Idle || tmuxSetup.canRevert
    spacing: 8


    BusyIndicator {
        Layout.preferredWidth: 16
        Layout.preferredHeight: 16
        running: line.kind === TmuxSetupManager.Installing
        visible: running
    }
    SymbolIcon {
        visible: line.kind !== TmuxSetupManager.Installing
        name: line.kind === TmuxSetupManager.Done ? "checkmark.circle.fill"
            : line.kind === TmuxSetupManager.Idle ? "terminal" : "exclamationmark.triangle.fill"
        size: 13
        color: line.kind === TmuxSetupManager.Done ? VovevTheme.statusOk
             : line.kind === TmuxSetupManager.Idle ? VovevTheme.textMuted : VovevTheme.statusWarn
    }
    Text {
        objectName: "tmuxSetupMessage"
        Layout.fillWidth: true
        text: line.kind === TmuxSetupManager.Idle ? qsTr("setup.tmux.revertible") : line.tmuxSetup.message
        textFormat: Text.PlainText
        Accessible.name: text
        wrapMode: Text.Wrap
        font: FontScale.caption
        color: VovevTheme.textMuted
    }
    GlassLinkButton {
        objectName: "tmuxSetupRetry"
        visible: line.kind === TmuxSetupManager.Failed
        text: qsTr("setup.tmux.try_again")
        font: FontScale.caption
        onClicked: {
            line.tmuxSetup.resetToIdle()
            line.tmuxSetup.refresh()
            line.tmuxSetup.setup()
        }
    }
    GlassLinkButton {
        objectName: "tmuxSetupUndo"
        visible: line.tmuxSetup.canRevert && line.kind !== TmuxSetupManager.Installing
        text: qsTr("setup.tmux.undo")
        font: FontScale.caption
        onClicked: line.tmuxSetup.revert()
    }
}
