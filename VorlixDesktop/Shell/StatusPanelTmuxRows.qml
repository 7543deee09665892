import QtQuick
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Setup
import Vorlix.Shell

// The status panel's tmux rows, one arrangement per state of the tmux setup.
// The messages are shown as written.
ColumnLayout {
    id: rows
    required property StatusPanelModel model
    readonly property TmuxSetupManager tmuxSetup: model.tmuxSetup
    property color amberColor: VovevTheme.statusWarn
    readonly property int kind: tmuxSetup.kind

    objectName: "tmuxSetupRows"
    spacing: 0

    MenuPopoverRow {
        Layout.fillWidth: true
        visible: rows.kind !== TmuxSetupManager.Idle
        icon: rows.kind === TmuxSetupManager.Installing ? "arrow.down.circle"
            : rows.kind === TmuxSetupManager.Done ? "checkmark.circle"
            : rows.kind === TmuxSetupManager.NeedsPackageManager ? "shippingbox" : "exclamationmark.triangle"
        title: rows.tmuxSetup.message
    }
    MenuRowButton {
        Layout.fillWidth: true
        visible: rows.kind === TmuxSetupManager.NeedsPackageManager
        symbol: "arrow.down.circle"; tint: rows.amberColor
        title: qsTr("status_panel.tmux.install")
        onClicked: rows.model.showSurface("setup-status")
    }
    MenuRowButton {
        Layout.fillWidth: true
        visible: rows.kind === TmuxSetupManager.Failed
        symbol: "arrow.clockwise"; tint: VovevTheme.reconnecting
        title: qsTr("status_panel.try_again")
        onClicked: {
            rows.tmuxSetup.resetToIdle()
            rows.tmuxSetup.refresh()
            rows.tmuxSetup.setup()
        }
    }
    MenuRowButton {
        objectName: "setUpTmuxRow"
        Layout.fillWidth: true
        visible: rows.kind === TmuxSetupManager.Idle
        symbol: "terminal"; tint: rows.amberColor
        title: qsTr("status_panel.tmux.set_up")
        onClicked: rows.tmuxSetup.setup()
    }
}
