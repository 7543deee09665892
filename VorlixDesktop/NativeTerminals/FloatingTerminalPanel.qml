import QtQuick
import QtQuick.Controls.Basic
import Vorlix.UiKit
import Vorlix.Foundation
import Vorlix.TerminalViewer
import Vorlix.NativeTerminals

// A floating panel on one pane: a header with the task's title, the pane id
// (copied from its menu), the window's subtitle and the pane's live status;
// the pane's transcript with the loading and no-output notices, the ended
// notice with "Open a shell here", and the awaiting-you card; the composer
// under it while the pane lives; the shared wallpaper behind the transcript
// when one is set. Its panel gives it the viewer, composer target and image
// controller.
FloatingPanelWindow {
    id: panel

    readonly property int headerHeight: 34

    width: 760
    height: 520
    minimumWidth: 520
    minimumHeight: 340
    color: VovevTheme.base
    transcriptCanvas: canvasView.canvas


    Item {
        id: content
        objectName: "floatingPanelContent"
        anchors.fill: parent

        Rectangle {
            id: header
            objectName: "floatingPanelHeader"
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            height: panel.headerHeight
            color: VovevColor.opacity(VovevTheme.panel, 0.72)

            Row {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8

                SymbolIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "terminal"
                    size: 11
                    color: VovevTheme.accent
                }
                Text {
                    id: titleText
                    objectName: "floatingPanelTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, header.width - 24 - 11 - chip.width - subtitleText.width - 4 * 8
                                                   - (headerStatus.item ? headerStatus.item.implicitWidth + 8 : 0))
                    text: OutsideName.shown(panel.taskTitle)
                    textFormat: Text.PlainText
                    Accessible.name: text
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font: FontScale.subtitle
                    color: VovevTheme.textPrimary
                }
                Rectangle {
                    id: chip
                    objectName: "floatingPanelPaneChip"
                    anchors.verticalCenter: parent.verticalCenter
                    width: chipText.implicitWidth + 12
                    height: chipText.implicitHeight + 4
                    radius: height / 2
                    color: VovevTheme.chipFill
                    Accessible.role: Accessible.StaticText
                    Accessible.name: panel.paneId

                    Text {
                        id: chipText
                        objectName: "floatingPanelPaneId"
                        anchors.centerIn: parent
                        text: panel.paneId
                        textFormat: Text.PlainText
                        Accessible.ignored: true
                        font: FontScale.footnote
                        color: VovevTheme.textMuted
                    }
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: chipMenu.popup()
                    }
                    VorlixMenu {
                        id: chipMenu
                        MenuItem {
                            text: qsTr("macos.mac_pane_identity.copy_pane_id")
                            onTriggered: panel.copyPaneId()
                        }
                    }
                }
                Text {
                    id: subtitleText
                    objectName: "floatingPanelSubtitle"
                    anchors.verticalCenter: parent.verticalCenter
                    text: panel.subtitle
                    textFormat: Text.PlainText
                    Accessible.name: text
                    font: FontScale.caption
                    color: VovevTheme.textMuted
                }
            }
            // The pane's live status at the header's end.
            Loader {
                id: headerStatus
                objectName: "floatingPanelLiveStatus"
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                active: panel.viewerModel !== null
                sourceComponent: LiveStatusIndicator {
                    viewerModel: panel.viewerModel
                }
            }
        }

        Rectangle {
            id: topDivider
            anchors.top: header.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            height: 1
            color: VovevTheme.hairline
        }

        Item {
            id: terminalArea
            objectName: "floatingPanelTerminalArea"
            anchors.top: topDivider.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: bottomDivider.top

            // The shared wallpaper, when one is set, shows through the canvas,
            // dimmed as terminal text needs it: by the terminal background's
            // transparency, with the text floor.
            WallpaperBackdropUnderlay {
                id: backdrop
                objectName: "floatingPanelBackdrop"
                anchors.fill: parent
                dimAmount: WallpaperPreferences.terminalDimAmount
                appliesTerminalTextFloor: true
            }
            Rectangle {
                anchors.fill: parent
                visible: backdrop.hasImage
                color: VovevTheme.terminalCanvasFill
                opacity: WallpaperPreferences.terminalCanvasScrimOpacity
            }
            TerminalCanvasView {
                id: canvasView
                anchors.fill: parent
                fontSize: 13
                isActive: true
                wallpaperActive: backdrop.hasImage
            }

            // The pane's first content is on its way (shown after 150 ms).
            Column {
                id: loadingNotice
                objectName: "floatingPanelLoading"
                property bool shown: false
                anchors.centerIn: parent
                spacing: 12
                visible: shown && panel.loading
                opacity: visible ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: VovevTheme.motionDuration } }
                Timer {
                    interval: 150
                    running: panel.loading
                    onTriggered: loadingNotice.shown = true
                }
                Connections {
                    target: panel
                    function onLoadingChanged() { if (!panel.loading) loadingNotice.shown = false }
                }
                ProgressSpinner {
                    anchors.horizontalCenter: parent.horizontalCenter
                    running: loadingNotice.visible
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTr("macos.inbox_view.loading")
                    textFormat: Text.PlainText
                    font: FontScale.caption
                    color: VovevTheme.textMuted
                }
            }

            Column {
                objectName: "floatingPanelEmpty"
                anchors.centerIn: parent
                spacing: 10
                visible: panel.empty
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 48
                    height: 48
                    color: VovevTheme.chipFill
                    border.width: 1
                    border.color: VovevTheme.hairline
                    SymbolIcon {
                        anchors.centerIn: parent
                        name: "doc.text"
                        size: 20
                        color: VovevTheme.iconMuted
                    }
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTr("macos.terminal_viewer_window.no_output_yet")
                    textFormat: Text.PlainText
                    font: FontScale.body
                    color: VovevTheme.textMuted
                }
            }

            // The ended pane's last output stays visible under a scrim.
            Item {
                objectName: "floatingPanelEnded"
                anchors.fill: parent
                visible: panel.paneEnded

                Rectangle {
                    anchors.fill: parent
                    color: VovevColor.opacity(VovevTheme.base, 0.55)
                }
                Rectangle {
                    anchors.centerIn: parent
                    width: Math.min(parent.width - 40, endedColumn.implicitWidth + 40)
                    height: endedColumn.implicitHeight + 40
                    color: VovevColor.opacity(VovevTheme.panel, 0.9)
                    Column {
                        id: endedColumn
                        anchors.centerIn: parent
                        width: Math.min(implicitWidth, parent.width - 40)
                        spacing: 8
                        SymbolIcon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            name: "xmark.circle"
                            size: 34
                            color: VovevTheme.textPrimary
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: qsTr("macos.terminal_viewer_window.this_agent_s_pane_ended")
                            textFormat: Text.PlainText
                            font: FontScale.sectionTitle
                            color: VovevTheme.textPrimary
                        }
                        Text {
                            width: Math.min(implicitWidth, terminalArea.width - 80)
                            anchors.horizontalCenter: parent.horizontalCenter
                            horizontalAlignment: Text.AlignHCenter
                            text: qsTr("macos.terminal_viewer_window.last_output_kept_below_choose_another_pane_to")
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: FontScale.body
                            color: VovevTheme.textMuted
                        }
                    }
                }
                GlassButton {
                    objectName: "openShellHere"
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 28
                    kind: GlassButtonStyle.Prominent
                    iconName: "terminal.fill"
                    enabled: !panel.openingShell
                    text: panel.openingShell ? qsTr("Opening shell…") : qsTr("Open a shell here")
                    onClicked: if (!panel.openingShell) panel.openShellRequested()
                }
            }

            Loader {
                objectName: "floatingPanelAwaiting"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 12
                active: panel.awaitingCardShown && panel.viewerModel !== null
                sourceComponent: FloatingAwaitingCard {
                    answers: panel.viewerModel.answers
                }
            }
        }

        Rectangle {
            id: bottomDivider
            anchors.bottom: composerSlot.top
            anchors.left: parent.left
            anchors.right: parent.right
            height: 1
            color: VovevTheme.hairline
        }

        Loader {
            id: composerSlot
            objectName: "floatingPanelComposer"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: active && item ? item.implicitHeight : 0
            active: panel.composerShown && panel.composerTarget !== null
            // Ready to type as soon as the panel comes up (or the pane is back).
            onLoaded: item.field.forceActiveFocus()
            sourceComponent: TerminalComposerBar {
                model: panel.composerTarget
                imageController: panel.imageController
                viewerModel: panel.viewerModel
                wallpaperActive: backdrop.hasImage
            }
        }
    }
}
