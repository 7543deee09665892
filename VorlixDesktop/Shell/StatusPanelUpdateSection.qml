import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Maintenance
import Vorlix.Shell

// The status panel's update rows: the last check's result (and, for an
// available update, the installation), then "Check for Updates" always.
// The rows of an available update are shown as written, not localised.
ColumnLayout {
    id: section
    required property StatusPanelModel model
    readonly property UpdateChecker checker: model.updateChecker
    readonly property UpdateInstaller installer: model.installer
    readonly property int kind: checker.kind
    readonly property int installKind: installer.kind


    spacing: 0

    MenuPopoverRow {
        objectName: "updateUpToDateRow"
        Layout.fillWidth: true
        visible: section.kind === UpdateChecker.UpToDate
        icon: "checkmark.circle"
        title: visible ? LanguageManager.fill(qsTr("update.current.format"), [String(section.checker.build)]) : ""
    }
    MenuPopoverRow {
        objectName: "updateFailedRow"
        Layout.fillWidth: true
        visible: section.kind === UpdateChecker.Failed
        icon: "exclamationmark.triangle"
        title: section.checker.message !== "" ? qsTr(section.checker.message) : qsTr("update.check_failed")
    }
    MenuPopoverRow {
        objectName: "updateCheckingRow"
        Layout.fillWidth: true
        visible: section.kind === UpdateChecker.Checking
        icon: "arrow.clockwise"
        title: qsTr("checking…")
    }
    MenuRowButton {
        objectName: "updatePendingRestartRow"
        Layout.fillWidth: true
        visible: section.kind === UpdateChecker.PendingRestart
            || (section.kind === UpdateChecker.UpdateAvailable && section.installKind === UpdateInstaller.PendingRestart)
        symbol: "exclamationmark.arrow.triangle.2.circlepath"
        title: LanguageManager.fill(qsTr("update.pending_restart"), ["Vorlix Desktop"])
        onClicked: section.installer.restartToFinishUpdate()
    }

    // An available update, by the installer's state.
    ColumnLayout {
        objectName: "updateAvailableArea"
        visible: section.kind === UpdateChecker.UpdateAvailable && section.installKind !== UpdateInstaller.PendingRestart
        Layout.fillWidth: true
        Layout.leftMargin: 14
        Layout.rightMargin: 14
        Layout.topMargin: 4
        Layout.bottomMargin: 4
        spacing: 4
        MenuPopoverRow {
            objectName: "updatePackageManagerRow"
            Layout.fillWidth: true
            visible: section.model.updatesThroughPackageManager
            icon: "shippingbox"
            title: qsTr("update.use_package_manager")
        }
        MenuRowButton {
            objectName: "updateDownloadInstallRow"
            Layout.fillWidth: true
            visible: section.installKind === UpdateInstaller.Idle && !section.model.updatesThroughPackageManager
            symbol: "arrow.down.circle.fill"; tint: VovevTheme.accent
            title: LanguageManager.fill(qsTr("status_panel.update.download_install"), [section.checker.version])
            onClicked: section.installer.install(false)
        }
        MenuRowButton {
            Layout.fillWidth: true
            visible: section.installKind === UpdateInstaller.Idle
            symbol: "doc.text"
            title: qsTr("status_panel.update.release_notes")
            onClicked: section.model.openWebPage(section.checker.dmgURL)
        }
        ColumnLayout {
            objectName: "installingRow"
            visible: section.installKind === UpdateInstaller.Installing
            Layout.fillWidth: true
            spacing: 2
            MenuPopoverRow {
                Layout.fillWidth: true
                icon: "arrow.down.circle"
                title: section.installer.progress !== "" ? section.installer.progress : qsTr("status_panel.update.installing")
            }
            ProgressBar {
                Layout.fillWidth: true
                Layout.leftMargin: 26
                Layout.rightMargin: 12
                indeterminate: !section.installer.hasProgressFraction
                from: 0
                to: 1
                value: section.installer.progressFraction
            }
        }
        MenuPopoverRow {
            Layout.fillWidth: true
            visible: section.installKind === UpdateInstaller.Failed
            icon: "exclamationmark.triangle"
            title: qsTr("status_panel.update.failed")
            // Why: the tool's own words, or the restart's.
            subtitle: section.installer.output
        }
        MenuRowButton {
            objectName: "copyFixRow"
            Layout.fillWidth: true
            visible: section.installKind === UpdateInstaller.Failed && section.installer.isPermsError
            symbol: "terminal"; tint: VovevTheme.reconnecting
            title: LanguageManager.fill(qsTr("status_panel.update.copy_fix"), ["sudo chown -R $USER " + section.model.installedAppPath])
            onClicked: section.model.copyText("sudo chown -R $USER " + section.model.installedAppPath)
        }
        MenuRowButton {
            Layout.fillWidth: true
            visible: section.installKind === UpdateInstaller.Failed
            symbol: "arrow.clockwise"; tint: VovevTheme.reconnecting
            title: qsTr("status_panel.try_again")
            onClicked: {
                section.installer.reset()
                section.installer.install(true)
            }
        }
        MenuPopoverRow {
            Layout.fillWidth: true
            visible: section.installKind === UpdateInstaller.UpToDate
            icon: "checkmark.circle"
            title: qsTr("status_panel.update.latest")
        }
    }

    MenuRowButton {
        objectName: "checkForUpdatesRow"
        Layout.fillWidth: true
        symbol: "arrow.clockwise.circle"
        title: qsTr("Check for Updates")
        onClicked: {
            section.installer.reset()
            section.checker.check()
        }
    }
}
