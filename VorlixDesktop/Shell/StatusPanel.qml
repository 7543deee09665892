import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Shell

// The status panel: header, the daemon's status, the open-at-launch switch,
// the language picker and Quit.
GlassWindowRoot {
    id: panel
    objectName: "statusPanel"
    surface: "status-panel"
    implicitWidth: 300
    implicitHeight: column.implicitHeight + 16

    VovevBackdrop {}

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 8
        spacing: 2

        // Header
        ColumnLayout {
            objectName: "statusPanelHeader"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.topMargin: 6
            Layout.bottomMargin: 6
            spacing: StatusPanelModel.isLocalBuild && StatusPanelModel.buildSHA !== "" ? 3 : 0
            RowLayout {
                spacing: 6
                Text {
                    text: (LanguageManager.language, LanguageManager.L("Vorlix"))
                    textFormat: Text.PlainText
                    font: FontScale.menuHeader
                    color: VovevTheme.textPrimary
                }
                Text {
                    text: StatusPanelModel.versionLabel
                    textFormat: Text.PlainText
                    font: FontScale.footnote
                    color: VovevTheme.textMuted
                }
                Item { Layout.fillWidth: true }
            }
            Text {
                visible: StatusPanelModel.isLocalBuild && StatusPanelModel.buildSHA !== ""
                text: StatusPanelModel.buildSHA
                textFormat: Text.PlainText
                font: FontScale.footnote
                color: VovevTheme.textMuted
            }
        }
        GlassHairlineDivider { Layout.fillWidth: true }

        // The daemon's status section goes here once the status poller exists.
        MenuPopoverRow {
            objectName: "daemonStatusPlaceholder"
            Layout.fillWidth: true
            icon: "circle"
            tint: VovevTheme.reconnecting
            title: (LanguageManager.language, StatusPanelModel.text("checking…", "Checking…"))
        }
        GlassHairlineDivider { Layout.fillWidth: true }

        MenuPopoverRow {
            objectName: "windowLaunchRow"
            Layout.fillWidth: true
            icon: WindowLaunchSettings.isEnabled ? "macwindow" : "macwindow.badge.plus"
            tint: WindowLaunchSettings.isEnabled ? VovevTheme.accent : VovevTheme.iconMuted
            title: (LanguageManager.language, LanguageManager.L("macos.window_launch_section.open_window_on_launch"))
            Switch {
                objectName: "windowLaunchSwitch"
                checked: WindowLaunchSettings.isEnabled
                onToggled: WindowLaunchSettings.isEnabled = checked
            }
        }
        MenuPopoverRow {
            objectName: "languageRow"
            Layout.fillWidth: true
            icon: "globe"
            title: (LanguageManager.language, LanguageManager.L("Language"))
            ComboBox {
                objectName: "languagePicker"
                implicitWidth: 130
                model: LanguageManager.choices
                textRole: "name"
                valueRole: "code"
                font: FontScale.footnote
                currentIndex: indexOfValue(LanguageManager.language)
                onActivated: LanguageManager.language = currentValue
            }
        }
        GlassHairlineDivider { Layout.fillWidth: true }
        MenuRowButton {
            objectName: "quitRow"
            Layout.fillWidth: true
            Layout.bottomMargin: 4
            symbol: "eject"
            title: (LanguageManager.language, StatusPanelModel.quitTitle())
            subtitle: (LanguageManager.language, StatusPanelModel.text("menu.quit.daemonNote", ""))
            onClicked: StatusPanelModel.quitApp()
        }
    }
}
