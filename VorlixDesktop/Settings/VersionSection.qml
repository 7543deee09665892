import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Settings

// The version card: the exact build this computer runs and the relay it
// talks to. An Alt-click anywhere on the card, or its context menu's entry,
// opens the custom relay dialog.
ColumnLayout {
    id: section
    objectName: "versionSection"
    spacing: 10


    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        SymbolIcon {
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 2
            name: "info.circle"
            size: 20
            color: VovevTheme.accent
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            Text {
                text: qsTr("macos.settings_view.version")
                textFormat: Text.PlainText
                Accessible.role: Accessible.Heading
                Accessible.name: text
                font: FontScale.title
                color: VovevTheme.textPrimary
            }
            Text {
                Layout.fillWidth: true
                text: qsTr("macos.settings_view.the_exact_build_this_mac_is_running")
                textFormat: Text.PlainText
                Accessible.name: text
                wrapMode: Text.Wrap
                font: FontScale.paragraph
                color: VovevTheme.textMuted
            }
        }
    }

    Item {
        id: card
        objectName: "versionCard"
        Layout.fillWidth: true
        implicitHeight: rows.implicitHeight + 32
        Accessible.role: Accessible.Grouping
        Accessible.name: qsTr("macos.settings_view.version")
        Accessible.description: AccessibleIdentifiers.describe("settings-version-card")

        VovevCard { anchors.fill: parent }
        ColumnLayout {
            id: rows
            x: 16
            y: 16
            width: Math.max(0, card.width - 32)
            spacing: 10
            RowLayout {
                spacing: 10
                Text {
                    text: "Vorlix"
                    textFormat: Text.PlainText
                    Accessible.name: text
                    font: FontScale.subtitle
                    color: VovevTheme.textPrimary
                }
                Text {
                    objectName: "versionLabel"
                    visible: VersionCard.versionLabel !== ""
                    text: VersionCard.versionLabel
                    textFormat: Text.PlainText
                    Accessible.name: text
                    font: FontScale.subtitle
                    color: VovevTheme.textMuted
                }
                Rectangle {
                    objectName: "localBadge"
                    visible: VersionCard.showsLocalBadge
                    implicitWidth: badge.implicitWidth + 14
                    implicitHeight: badge.implicitHeight + 4
                    radius: 3
                    color: VovevTheme.statusErr
                    Text {
                        id: badge
                        anchors.centerIn: parent
                        text: qsTr("macos.menu_content.local")
                        textFormat: Text.PlainText
                        Accessible.name: text
                        font.pixelSize: FontScale.captionSemibold.pixelSize
                        font.bold: true
                        color: "white"
                    }
                }
            }
            RowLayout {
                visible: VersionCard.hasBuildMarker
                spacing: 6
                Text { text: qsTr("settings.version.build"); textFormat: Text.PlainText; font: FontScale.caption; color: VovevTheme.textMuted }
                TextEdit {
                    objectName: "buildMarker"
                    text: VersionCard.buildMarker
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    Accessible.name: text
                    Accessible.description: AccessibleIdentifiers.describe("settings-version-build-marker")
                    font: FontScale.mono
                    color: VovevTheme.textPrimary
                }
            }
            RowLayout {
                spacing: 6
                Text { text: qsTr("settings.version.relay"); textFormat: Text.PlainText; font: FontScale.caption; color: VovevTheme.textMuted }
                Text {
                    objectName: "relayHost"
                    text: VersionCard.relayHost
                    textFormat: Text.PlainText
                    Accessible.name: text
                    Accessible.description: AccessibleIdentifiers.describe("settings-relay-host")
                    font: FontScale.mono
                    color: VovevTheme.textPrimary
                }
                Text {
                    objectName: "relayAutoMark"
                    visible: VersionCard.showsAutoMark
                    text: qsTr("macos.settings_view.auto")
                    textFormat: Text.PlainText
                    Accessible.name: text
                    font: FontScale.caption
                    color: VovevTheme.textMuted
                }
            }
        }

        MouseArea {
            objectName: "versionCardClickArea"
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            hoverEnabled: true
            onClicked: (mouse) => {
                if (mouse.button === Qt.RightButton)
                    menu.popup()
                else
                    VersionCard.click(mouse.modifiers)
            }
            // A quick second click counts as a click too.
            onDoubleClicked: (mouse) => VersionCard.click(mouse.modifiers)
            PlainToolTip {
                visible: parent.containsMouse
                text: qsTr("macos.settings_view.click_for_custom_relay_debug")
            }
        }
        VorlixMenu {
            id: menu
            objectName: "versionCardMenu"
            MenuItem {
                objectName: "customRelayMenuItem"
                text: qsTr("macos.settings.version_card.custom_relay")
                onTriggered: VersionCard.openCustomRelayDialog()
            }
        }
    }
}
