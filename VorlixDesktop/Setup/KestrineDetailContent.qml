import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Setup

// The toolchain dialog's body, one look per phase of the installer: a spinner
// while this computer is inspected, what will be installed or changed (with
// the fish and Ghostty choices and Install), the steps with the installer's
// output while it runs and after, and the failure with "Try Again".
ColumnLayout {
    id: detail
    readonly property EnvProvisionerManager installer: EnvProvisionerManager
    readonly property int phase: installer.phase
    spacing: 10


    // Checking.
    RowLayout {
        objectName: "kestrineChecking"
        visible: detail.phase === EnvProvisionerManager.Idle || detail.phase === EnvProvisionerManager.Verifying
        spacing: 8
        BusyIndicator { Layout.preferredWidth: 16; Layout.preferredHeight: 16; running: parent.visible }
        Text {
            Layout.fillWidth: true
            text: qsTr("macos.setup_status_view.checking_what_s_already_installed_on_this_mac")
            textFormat: Text.PlainText
            Accessible.name: text
            wrapMode: Text.Wrap
            font: FontScale.paragraph
            color: VovevTheme.textMuted
        }
    }

    // What will be installed or changed.
    ColumnLayout {
        objectName: "kestrineConfirmation"
        visible: detail.phase === EnvProvisionerManager.Confirming
        Layout.fillWidth: true
        spacing: 10
        RowLayout {
            Layout.fillWidth: true
            Text {
                Layout.fillWidth: true
                text: qsTr("macos.setup_status_view.this_will_install_change")
                textFormat: Text.PlainText
                Accessible.name: text
                font: FontScale.subtitle
                color: VovevTheme.textPrimary
            }
            GlassButton {
                objectName: "kestrineRecheck"
                kind: GlassButtonStyle.Quiet
                iconName: "arrow.clockwise"
                Accessible.name: qsTr("macos.setup_status_view.re_check_what_s_installed_on_this_mac")
                ToolTip.visible: hovered
                ToolTip.text: Accessible.name
                onClicked: detail.installer.startVerification(true)
            }
        }
        ComponentRow {
            visible: detail.installer.homebrewState === EnvProvisionerManager.WillInstall
            symbol: "shippingbox"
            titleKey: "setup.kestrine.component.package_manager"
            descriptionKey: "setup.kestrine.component.package_manager.description"
            installed: false
        }
        ComponentRow {
            symbol: "square.grid.2x2"
            titleKey: "setup.kestrine.component.tmux"
            descriptionKey: "setup.kestrine.component.tmux.description"
            installed: detail.installer.tmuxState === EnvProvisionerManager.Installed
        }
        ComponentRow {
            symbol: "text.cursor"
            titleKey: "setup.kestrine.component.starship"
            descriptionKey: "setup.kestrine.component.starship.description"
            installed: detail.installer.starshipState === EnvProvisionerManager.Installed
        }
        ComponentRow {
            symbol: "terminal"
            titleKey: "setup.kestrine.component.fish"
            descriptionKey: installed ? "setup.kestrine.component.already" : "setup.kestrine.component.fish.description"
            installed: detail.installer.fishState === EnvProvisionerManager.Installed
            optIn: !installed
            chosen: detail.installer.installFish
            onToggled: chosen => detail.installer.installFish = chosen
        }
        ComponentRow {
            symbol: "macwindow"
            titleKey: "setup.kestrine.component.ghostty"
            descriptionKey: installed ? "setup.kestrine.component.already" : "setup.kestrine.component.ghostty.description"
            installed: detail.installer.ghosttyState === EnvProvisionerManager.Installed
            optIn: !installed
            chosen: detail.installer.installGhostty
            onToggled: chosen => detail.installer.installGhostty = chosen
        }
        GlassButton {
            objectName: "kestrineInstall"
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 4
            kind: GlassButtonStyle.Prominent
            text: qsTr("macos.setup_status_view.install")
            onClicked: detail.installer.runInstall()
        }
    }

    // The steps and the output.
    ColumnLayout {
        objectName: "kestrineProgress"
        visible: detail.phase === EnvProvisionerManager.Running || detail.phase === EnvProvisionerManager.Done
                 || detail.phase === EnvProvisionerManager.Failed
        Layout.fillWidth: true
        spacing: 6
        Repeater {
            model: detail.installer.steps
            delegate: RowLayout {
                required property string stepId
                required property string label
                required property bool done
                objectName: "kestrineStep-" + stepId
                spacing: 8
                SymbolIcon {
                    name: done ? "checkmark.circle.fill" : "circle.dashed"
                    size: 13
                    color: done ? VovevTheme.running : VovevTheme.textMuted
                }
                Text {
                    text: label
                    textFormat: Text.PlainText
                    Accessible.name: text
                    font: FontScale.bodyRegular
                    color: done ? VovevTheme.textPrimary : VovevTheme.textMuted
                }
            }
        }
        Text {
            objectName: "kestrineDone"
            Layout.fillWidth: true
            Layout.topMargin: 4
            visible: detail.phase === EnvProvisionerManager.Done
            text: qsTr("macos.setup_status_view.done_restart_your_terminal_or_ghostty_to_pick")
            textFormat: Text.PlainText
            Accessible.name: text
            wrapMode: Text.Wrap
            font: FontScale.body
            color: VovevTheme.running
        }
        Button {
            id: outputToggle
            objectName: "kestrineOutputToggle"
            Layout.topMargin: 4
            property bool expanded: false
            flat: true
            padding: 0
            text: qsTr("setup.kestrine.output")
            Accessible.name: text
            Accessible.onPressAction: clicked()
            onClicked: expanded = !expanded
            contentItem: RowLayout {
                spacing: 6
                SymbolIcon { name: outputToggle.expanded ? "chevron.down" : "chevron.right"; size: 10; color: VovevTheme.textMuted }
                Text { text: outputToggle.text; textFormat: Text.PlainText; font: FontScale.caption; color: VovevTheme.textMuted }
            }
            background: Item {}
        }
        ScrollView {
            objectName: "kestrineOutput"
            visible: outputToggle.expanded
            Layout.fillWidth: true
            Layout.preferredHeight: 140
            clip: true
            ScrollBar.vertical: ScrollBar {
                Accessible.name: outputToggle.text
                policy: ScrollBar.AlwaysOn
            }
            ScrollBar.horizontal: ScrollBar {
                Accessible.name: outputToggle.text
                policy: ScrollBar.AlwaysOff
            }
            Column {
                width: parent.width
                spacing: 1
                Repeater {
                    model: detail.installer.log
                    delegate: Text {
                        required property string modelData
                        width: parent ? parent.width : 0
                        text: modelData
                        textFormat: Text.PlainText
                        wrapMode: Text.WrapAnywhere
                        font: FontScale.mono
                        color: VovevTheme.textMuted
                    }
                }
            }
        }
    }

    // Failure.
    ColumnLayout {
        objectName: "kestrineFailure"
        visible: detail.phase === EnvProvisionerManager.Failed || detail.phase === EnvProvisionerManager.VerificationFailed
        Layout.fillWidth: true
        spacing: 10
        StatusBanner {
            objectName: "kestrineFailureBanner"
            Layout.fillWidth: true
            tone: Tone.Error
            icon: "exclamationmark.triangle.fill"
            message: detail.installer.failureMessage
        }
        GlassButton {
            objectName: "kestrineTryAgain"
            kind: GlassButtonStyle.Prominent
            text: qsTr("macos.setup_status_view.try_again")
            onClicked: detail.installer.startVerification(false)
        }
    }

    component ComponentRow: RowLayout {
        id: componentRow
        property string symbol
        property string titleKey
        property string descriptionKey
        property bool installed: false
        property bool optIn: false
        property bool chosen: true
        signal toggled(bool chosen)
        Layout.fillWidth: true
        spacing: 8

        CheckBox {
            Layout.alignment: Qt.AlignTop
            visible: componentRow.optIn
            checked: componentRow.chosen
            padding: 0
            Accessible.name: qsTr(componentRow.titleKey)
            onToggled: componentRow.toggled(checked)
        }
        SymbolIcon {
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 18
            name: componentRow.symbol
            size: 13
            color: VovevTheme.textMuted
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            RowLayout {
                spacing: 6
                Text {
                    text: qsTr(componentRow.titleKey)
                    textFormat: Text.PlainText
                    Accessible.name: text
                    font: FontScale.body
                    color: VovevTheme.textPrimary
                }
                SymbolIcon {
                    name: componentRow.installed ? "checkmark.circle.fill" : "arrow.down.circle"
                    size: 10
                    color: componentRow.installed ? VovevTheme.running : VovevTheme.accent
                }
                Text {
                    text: componentRow.installed ? qsTr("macos.setup_status_view.already_installed")
                                                 : qsTr("macos.setup_status_view.will_install")
                    textFormat: Text.PlainText
                    Accessible.name: text
                    font.pixelSize: 10
                    font.weight: Font.Medium
                    color: componentRow.installed ? VovevTheme.running : VovevTheme.accent
                }
            }
            Text {
                Layout.fillWidth: true
                text: qsTr(componentRow.descriptionKey)
                textFormat: Text.PlainText
                Accessible.name: text
                wrapMode: Text.Wrap
                font: FontScale.caption
                color: VovevTheme.textMuted
            }
        }
    }
}
