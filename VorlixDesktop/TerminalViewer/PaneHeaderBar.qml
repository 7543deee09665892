import QtQuick
import QtQuick.Controls.Basic
import Vorlix.UiKit
import Vorlix.Foundation
import Vorlix.Panes
import Vorlix.Account
import Vorlix.TerminalViewer

// The 38-point band above a pane: the running dot, the pane's team role,
// its location, its title, its running or idle caption, the attachment
// controls and the machine switcher, in one row that narrows, folds and
// drops parts as it gets short (the title takes what is left). Without a
// selected pane of the roster it says so and still offers the attachment
// controls and the machine switcher. It keeps no state of its own.
Item {
    id: bar
    objectName: "paneHeaderBar"

    required property TerminalViewerModel viewerModel
    required property ImageAttachmentController imageController

    readonly property alias paneHeaderState: headerState
    readonly property alias row: priorityRow
    readonly property bool hasRow: headerState.hasRow
    readonly property paneRow selectedRow: headerState.row

    readonly property bool onWallpaper: WallpaperEnvironment.active
    // A wallpaper in the light scheme: no band fill, sidebar-chrome text over
    // the dark photo, so the dark scheme's colours (the accent, chips) read on it.
    readonly property bool zeroFillOnWallpaper: onWallpaper && !(parent ? parent.VovevTheme.dark : VovevTheme.dark)
    VovevTheme.scheme: zeroFillOnWallpaper ? VovevTheme.Dark : VovevTheme.Inherit
    readonly property color primaryText: zeroFillOnWallpaper ? VovevTheme.sidebarChromeTextOnWallpaper
                                         : onWallpaper ? VovevTheme.textPrimaryOnWallpaper : VovevTheme.textPrimary
    readonly property color mutedText: zeroFillOnWallpaper ? VovevTheme.sidebarChromeTextOnWallpaper
                                       : onWallpaper ? VovevTheme.textMutedTitleOnWallpaperDark : VovevTheme.textMuted
    readonly property color runningTint: VovevTheme.accent
    // The text shadow of the title, caption and no-pane text.
    readonly property int textStyle: onWallpaper ? Text.Raised : Text.Normal
    readonly property color textShadow: Qt.rgba(0, 0, 0, 0.4)


    implicitHeight: 38

    PaneHeaderState {
        id: headerState
        model: bar.viewerModel
        localMachineName: LocalHostName.name
    }

    VovevHeaderBand {
        anchors.fill: parent
        onWallpaper: bar.onWallpaper
        edgeHighlight: false
    }

    // The attachment menu's dialogs (outside the row, which lays out exactly
    // its nine parts).
    PaneAttachmentPicker {
        id: picker
        viewerModel: bar.viewerModel
        imageController: bar.imageController
    }

    PaneHeaderPriorityRow {
        id: priorityRow
        objectName: "paneHeaderRow"
        x: 14
        width: Math.max(0, bar.width - 28)
        height: 38
        gap: 10
        // The title keeps room for a few words before the other parts give
        // way (with 24 points it read "a…" in an 800-point window).
        minimumTitleWidth: 120

        // 0: the running dot.
        Rectangle {
            objectName: "paneHeaderRunningDot"
            implicitWidth: bar.hasRow ? 8 : 0
            implicitHeight: 8
            radius: 4
            color: bar.selectedRow.isRunning ? bar.runningTint : VovevColor.opacity(bar.mutedText, 0.6)
            scale: bar.selectedRow.isRunning && RunningPulse.phase ? 1 + 0.2 * RunningPulse.level : 1
        }
        // 1: the team role, without its word when narrow.
        PaneHeaderSlotItem {
            objectName: "paneHeaderRoleSlot"
            implicitWidth: roleBadge.wordWidth
            implicitHeight: roleBadge.implicitHeight
            compactImplicitWidth: roleBadge.symbolWidth
            PaneRoleBadge {
                id: roleBadge
                anchors.fill: parent
                role: bar.selectedRow.role
                showWord: !parent.compact
            }
        }
        // 2: the location, the bare pane id when narrow.
        PaneHeaderSlotItem {
            id: locationSlot
            objectName: "paneHeaderLocationSlot"
            implicitWidth: bar.hasRow ? fullChip.implicitWidth : 0
            implicitHeight: fullChip.implicitHeight
            compactImplicitWidth: bar.hasRow ? idChip.implicitWidth : 0
            compactImplicitHeight: idChip.implicitHeight
            PaneLocationChip {
                id: fullChip
                objectName: "paneHeaderLocationChip"
                anchors.fill: parent
                visible: !locationSlot.compact
                crewId: bar.selectedRow.crewId
                paneId: bar.selectedRow.id
                paneLocation: bar.selectedRow.paneLocation
                foreground: bar.mutedText
            }
            PaneLocationChip {
                id: idChip
                objectName: "paneHeaderPaneIdChip"
                anchors.fill: parent
                visible: locationSlot.compact
                paneId: bar.selectedRow.id
                identityOnly: true
                foreground: bar.mutedText
            }
        }
        // 3: the title, or that no pane is selected; it takes the width left.
        Text {
            id: title
            objectName: "paneHeaderTitle"
            text: bar.hasRow ? OutsideName.shown(bar.selectedRow.label) : qsTr("macos.terminal_viewer_window.select_a_pane")
            textFormat: Text.PlainText
            font: FontScale.subtitle
            color: bar.hasRow ? bar.primaryText : bar.mutedText
            style: bar.textStyle
            styleColor: bar.textShadow
            elide: Text.ElideRight
            maximumLineCount: 1
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text

            HoverHandler {
                id: titleHover
                enabled: bar.hasRow
            }
            PlainToolTip {
                visible: titleHover.hovered
                text: OutsideName.shown(bar.selectedRow.label)
            }
        }
        // 4: running or idle; "Waiting on you" while its agent waits for an
        // answer, as its sidebar row and the card say.
        Text {
            readonly property bool awaiting: bar.hasRow && bar.viewerModel.awaitingPaneIds.indexOf(bar.selectedRow.id) >= 0
            objectName: "paneHeaderStatusCaption"
            text: !bar.hasRow ? ""
                : awaiting ? qsTr("terminal_viewer.sidebar.awaiting")
                : qsTr(bar.selectedRow.isRunning ? "macos.pane_header_bar.running" : "macos.pane_header_bar.idle")
            textFormat: Text.PlainText
            font: FontScale.titleStatus
            color: awaiting || bar.selectedRow.isRunning ? bar.runningTint : bar.mutedText
            style: bar.textStyle
            styleColor: bar.textShadow
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: text === ""
        }
        // 5, 6: the attach-file and attach-image buttons.
        PaneAttachmentPickerButton {
            viewerModel: bar.viewerModel
            imageController: bar.imageController
            imagesOnly: false
            foreground: bar.primaryText
            disabledForeground: bar.mutedText
        }
        PaneAttachmentPickerButton {
            viewerModel: bar.viewerModel
            imageController: bar.imageController
            imagesOnly: true
            foreground: bar.primaryText
            disabledForeground: bar.mutedText
        }
        // 7: both folded into one menu.
        AbstractButton {
            id: attachmentMenuButton
            objectName: "paneHeaderAttachmentMenu"
            implicitWidth: 24
            implicitHeight: 24
            hoverEnabled: true
            focusPolicy: Qt.TabFocus
            Accessible.name: qsTr("macos.terminal_drop.attach_file")
            Keys.onReturnPressed: if (enabled) clicked()
            Keys.onEnterPressed: if (enabled) clicked()
            background: FocusRing { shown: attachmentMenuButton.visualFocus }
            contentItem: SymbolIcon {
                name: "paperclip"
                size: 12
                font.weight: Font.DemiBold
                color: bar.primaryText
            }
            PlainToolTip {
                visible: attachmentMenuButton.hovered && !attachmentMenu.visible
                text: attachmentMenuButton.Accessible.name
            }
            onClicked: attachmentMenu.popup(attachmentMenuButton, 0, attachmentMenuButton.height)

            VorlixMenu {
                id: attachmentMenu
                objectName: "paneHeaderAttachmentMenuPopup"
                // Files and a folder need two dialogs: one portal dialog
                // cannot offer both.
                MenuItem {
                    objectName: "paneHeaderPickFilesEntry"
                    text: qsTr("macos.terminal_drop.pick_files")
                    onTriggered: picker.presentFiles()
                }
                MenuItem {
                    objectName: "paneHeaderPickFolderEntry"
                    text: qsTr("macos.terminal_drop.pick_folders")
                    onTriggered: picker.presentFolder()
                }
                MenuItem {
                    objectName: "paneHeaderAttachImageEntry"
                    text: qsTr("macos.terminal_drop.attach_image")
                    onTriggered: picker.presentImages()
                }
            }
        }
        // 8: the machine switcher, its symbol alone when narrow.
        PaneHeaderSlotItem {
            id: pickerSlot
            objectName: "paneHeaderMachinePickerSlot"
            implicitWidth: pickerLabel.pillWidth
            implicitHeight: 24
            compactImplicitWidth: pickerLabel.iconWidth
            MachineSwitcherMenu {
                id: switcher
                anchors.fill: parent
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("macos.terminal_viewer_window.switch_machine")
                Accessible.onPressAction: popUp()
                PaneHeaderMachinePickerLabel {
                    id: pickerLabel
                    anchors.fill: parent
                    machineName: headerState.machineName
                    icon: headerState.machineIcon
                    minimumWidth: 120
                    compact: pickerSlot.compact
                }
                HoverHandler {
                    id: pickerHover
                }
                PlainToolTip {
                    visible: pickerHover.hovered && !switcher.openMenu
                    text: switcher.Accessible.name
                }
            }
        }
    }
}
