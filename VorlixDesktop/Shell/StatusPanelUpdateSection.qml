import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Shell

// The status panel's update rows: the last check's result (and, for an
// available update, the installation), then "Check for Updates" always.
// The rows of an available update are shown as written, not localised.
ColumnLayout {
    id: section
    property var updateChecker: null
    property var installer: null
    readonly property var result: updateChecker ? updateChecker.result : ({})
    readonly property string kind: result && result.kind ? result.kind : ""
    readonly property var installState: installer ? installer.state : ({})
    readonly property string installKind: installState && installState.kind ? installState.kind : "idle"

    function t(key) { return LanguageManager.language, LanguageManager.L(key) }
    function tf(key, values) { return LanguageManager.language, LanguageManager.format(key, values) }

    spacing: 0

    MenuPopoverRow {
        objectName: "updateUpToDateRow"
        Layout.fillWidth: true
        visible: section.kind === "upToDate"
        icon: "checkmark.circle"
        title: visible ? section.tf("update.current.format", [String(section.result.build)]) : ""
    }
    MenuPopoverRow {
        objectName: "updateFailedRow"
        Layout.fillWidth: true
        visible: section.kind === "failed"
        icon: "exclamationmark.triangle"
        title: (section.result.message ?? "") !== "" ? section.result.message : section.t("update.check_failed")
    }
    MenuPopoverRow {
        objectName: "updateCheckingRow"
        Layout.fillWidth: true
        visible: section.kind === "checking"
        icon: "arrow.clockwise"
        title: section.t("checking…")
    }
    MenuRowButton {
        objectName: "updatePendingRestartRow"
        Layout.fillWidth: true
        visible: section.kind === "pendingRestart"
            || (section.kind === "updateAvailable" && section.installKind === "pendingRestart")
        symbol: "exclamationmark.arrow.triangle.2.circlepath"
        title: section.tf("update.pending_restart", ["Vorlix Desktop"])
        onClicked: section.installer.restartToFinishUpdate()
    }

    // An available update, by the installer's state.
    ColumnLayout {
        objectName: "updateAvailableArea"
        visible: section.kind === "updateAvailable" && section.installKind !== "pendingRestart"
        Layout.fillWidth: true
        Layout.leftMargin: 14
        Layout.rightMargin: 14
        Layout.topMargin: 4
        Layout.bottomMargin: 4
        spacing: 4
        MenuRowButton {
            Layout.fillWidth: true
            visible: section.installKind === "idle"
            symbol: "arrow.down.circle.fill"; tint: VovevTheme.accent
            title: "Download & Install " + (section.result.version ?? "")
            onClicked: section.installer.install(false)
        }
        MenuRowButton {
            Layout.fillWidth: true
            visible: section.installKind === "idle"
            symbol: "doc.text"
            title: "Release Notes…"
            onClicked: StatusPanelModel.openWebPage(String(section.result.dmgURL ?? ""))
        }
        ColumnLayout {
            objectName: "installingRow"
            visible: section.installKind === "installing"
            Layout.fillWidth: true
            spacing: 2
            MenuPopoverRow {
                Layout.fillWidth: true
                icon: "arrow.down.circle"
                title: (section.installState.progress ?? "") !== "" ? section.installState.progress : "Installing…"
            }
            ProgressBar {
                Layout.fillWidth: true
                Layout.leftMargin: 26
                Layout.rightMargin: 12
                readonly property var fraction: section.installer ? section.installer.progressFraction : null
                indeterminate: fraction === null || fraction === undefined
                from: 0
                to: 1
                value: indeterminate ? 0 : fraction
            }
        }
        MenuPopoverRow {
            Layout.fillWidth: true
            visible: section.installKind === "failed"
            icon: "exclamationmark.triangle"
            title: "Update failed"
        }
        MenuRowButton {
            objectName: "copyFixRow"
            Layout.fillWidth: true
            visible: section.installKind === "failed" && section.installer && section.installer.isPermsError
            symbol: "terminal"; tint: VovevTheme.reconnecting
            title: "Copy fix: sudo chown -R $USER " + StatusPanelModel.installedAppPath
            onClicked: StatusPanelModel.copyText("sudo chown -R $USER " + StatusPanelModel.installedAppPath)
        }
        MenuRowButton {
            Layout.fillWidth: true
            visible: section.installKind === "failed"
            symbol: "arrow.clockwise"; tint: VovevTheme.reconnecting
            title: "Try Again"
            onClicked: {
                section.installer.reset()
                section.installer.install(true)
            }
        }
        MenuPopoverRow {
            Layout.fillWidth: true
            visible: section.installKind === "upToDate"
            icon: "checkmark.circle"
            title: "You're on the latest version"
        }
    }

    MenuRowButton {
        objectName: "checkForUpdatesRow"
        Layout.fillWidth: true
        symbol: "arrow.clockwise.circle"
        title: section.t("Check for Updates")
        onClicked: {
            if (section.installer)
                section.installer.reset()
            if (section.updateChecker)
                section.updateChecker.check()
        }
    }
}
