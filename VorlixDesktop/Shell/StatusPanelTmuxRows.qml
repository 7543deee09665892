import QtQuick
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Shell

// The status panel's tmux rows, one arrangement per state of the tmux setup.
// The messages are shown as written.
ColumnLayout {
    id: rows
    property var tmuxSetup: null
    property color amberColor: VovevTheme.statusWarn
    readonly property var state: tmuxSetup ? tmuxSetup.state : ({})
    readonly property string kind: state && state.kind ? state.kind : "idle"
    readonly property string message: state && state.message ? state.message : ""

    objectName: "tmuxSetupRows"
    spacing: 0

    MenuPopoverRow {
        Layout.fillWidth: true
        visible: rows.kind !== "idle"
        icon: rows.kind === "installing" ? "arrow.down.circle" : rows.kind === "done" ? "checkmark.circle"
            : rows.kind === "needsHomebrew" ? "shippingbox" : "exclamationmark.triangle"
        title: rows.message
    }
    MenuRowButton {
        Layout.fillWidth: true
        visible: rows.kind === "needsHomebrew"
        symbol: "arrow.down.circle"; tint: rows.amberColor
        title: "Install Homebrew & tmux"
        onClicked: StatusPanelModel.showSurface("setup-status")
    }
    MenuRowButton {
        Layout.fillWidth: true
        visible: rows.kind === "failed"
        symbol: "arrow.clockwise"; tint: VovevTheme.reconnecting
        title: "Try Again"
        onClicked: {
            rows.tmuxSetup.resetToIdle()
            rows.tmuxSetup.refresh()
            rows.tmuxSetup.setup()
        }
    }
    MenuRowButton {
        objectName: "setUpTmuxRow"
        Layout.fillWidth: true
        visible: rows.kind === "idle"
        symbol: "terminal"; tint: rows.amberColor
        title: "Set up tmux…"
        onClicked: rows.tmuxSetup.setup()
    }
}
