import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Setup

// The toolchain dialog: its title and pinned version, the installer's whole
// flow, and where to read the script it runs. Closing it leaves a run going.
VovevCard {
    id: dialog
    objectName: "kestrineDialog"
    required property PairingSetupStore store
    readonly property EnvProvisionerManager installer: EnvProvisionerManager


    implicitWidth: 420
    implicitHeight: column.implicitHeight + 48
    // Never taller than the window leaves it (the dialog sits centred on the
    // modal's backdrop): the body scrolls instead, keeping the control with
    // the keyboard in view.
    height: parent && parent.parent ? Math.min(implicitHeight, parent.parent.height - 32) : implicitHeight
    readonly property FocusScrollFollower focusFollower: FocusScrollFollower { flickable: body.contentItem }
    Accessible.role: Accessible.Dialog

    // A dialog hides what is under it.
    Rectangle {
        anchors.fill: parent
        z: -1
        color: VovevTheme.base
    }
    Accessible.name: title.text

    ColumnLayout {
        id: column
        x: 24
        y: 24
        width: parent.width - 48
        height: parent.height - 48
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    id: title
                    Layout.fillWidth: true
                    text: qsTr("macos.setup_status_view.kestrine_toolchain")
                    textFormat: Text.PlainText
                    Accessible.name: text
                    font: FontScale.subtitle
                    color: VovevTheme.textPrimary
                }
                Text {
                    objectName: "kestrinePinnedVersion"
                    text: LanguageManager.fill(qsTr("macos.setup.pinned_version"), [dialog.installer.pinnedVersion])
                    textFormat: Text.PlainText
                    Accessible.name: text
                    font: FontScale.caption
                    color: VovevTheme.textMuted
                }
            }
            Button {
                id: closeButton
                objectName: "kestrineDialogClose"
                Layout.alignment: Qt.AlignTop
                flat: true
                padding: 2
                Accessible.name: qsTr("setup.dialog.close")
                Accessible.onPressAction: clicked()
                contentItem: SymbolIcon { name: "xmark.circle.fill"; size: 16; color: VovevTheme.textMuted }
                background: Item { FocusRing { shown: closeButton.visualFocus } }
                onClicked: dialog.store.showKestrineDialog = false
            }
        }

        ScrollView {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: Math.min(48, content.implicitHeight)
            Layout.preferredHeight: Math.min(420, content.implicitHeight)
            Layout.maximumHeight: Math.min(420, content.implicitHeight)
            clip: true
            contentWidth: availableWidth
            ScrollBar.vertical: ScrollBar { Accessible.name: title.text }
            ScrollBar.horizontal: ScrollBar { Accessible.name: title.text; policy: ScrollBar.AlwaysOff }
            KestrineDetailContent {
                id: content
                width: body.availableWidth
            }
        }

        GlassHairlineDivider {
            Layout.fillWidth: true
            Layout.topMargin: 4
            Layout.bottomMargin: 4
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: qsTr("macos.setup_status_view.kestrine_is_open_source_you_can_read_exactly")
                textFormat: Text.PlainText
                Accessible.name: text
                wrapMode: Text.Wrap
                font: FontScale.footnote
                color: VovevTheme.textMuted
            }
            GlassLinkButton {
                objectName: "kestrineRepository"
                text: dialog.installer.repository
                font: FontScale.caption
                onClicked: dialog.store.openRepository()
            }
        }
    }
}
