import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Shell

// The settings card for launch at login. The switch shows the registration
// as it is, so a failed change leaves it where it was, with the reason below.
ColumnLayout {
    id: section
    objectName: "launchAtLoginSection"
    spacing: 10

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        SymbolIcon {
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 2
            name: "power"
            size: 20
            color: VovevTheme.accent
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                text: qsTr("macos.launch_at_login_section.launch_at_login")
                textFormat: Text.PlainText
                Accessible.name: text
                font: FontScale.title
                color: VovevTheme.textPrimary
            }
            Text {
                Layout.fillWidth: true
                text: qsTr("macos.launch_at_login_section.start_vorlix_automatically_when_this_mac_starts")
                textFormat: Text.PlainText
                Accessible.name: text
                wrapMode: Text.Wrap
                font: FontScale.paragraph
                color: VovevTheme.textMuted
            }
        }
    }

    VovevCard {
        Layout.fillWidth: true
        implicitHeight: card.implicitHeight + 32

        ColumnLayout {
            id: card
            anchors.fill: parent
            anchors.margins: 16
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 3
                    Text {
                        text: qsTr("macos.launch_at_login_section.launch_at_login_2")
                        textFormat: Text.PlainText
                        Accessible.name: text
                        font: FontScale.paragraph
                        color: VovevTheme.textPrimary
                    }
                    Text {
                        Layout.fillWidth: true
                        text: qsTr("macos.launch_at_login_section.vorlix_opens_in_the_menu_bar_after_a")
                        textFormat: Text.PlainText
                        Accessible.name: text
                        wrapMode: Text.Wrap
                        font: FontScale.footnote
                        color: VovevTheme.textMuted
                    }
                }
                Switch {
                    id: toggle
                    objectName: "launchAtLoginToggle"
                    Accessible.description: AccessibleIdentifiers.describe(objectName)
                    checked: LaunchAtLoginSettings.isEnabled
                    Accessible.name: qsTr("macos.launch_at_login_section.launch_at_login_2")
                    Accessible.onToggleAction: { toggle.toggle(); toggle.toggled() }
                    Accessible.onPressAction: { toggle.toggle(); toggle.toggled() }
                    onToggled: {
                        LaunchAtLoginSettings.setEnabled(checked)
                        // Back to the registration's real state.
                        checked = Qt.binding(() => LaunchAtLoginSettings.isEnabled)
                    }
                }
            }
            Text {
                objectName: "launchAtLoginError"
                Accessible.description: AccessibleIdentifiers.describe(objectName)
                Layout.fillWidth: true
                visible: LaunchAtLoginSettings.lastError !== ""
                text: LaunchAtLoginSettings.lastError
                textFormat: Text.PlainText
                Accessible.name: text
                wrapMode: Text.Wrap
                font: FontScale.footnote
                color: VovevTheme.statusErr
            }
        }
    }
}
