import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import Vorlix.UiKit
import Vorlix.Foundation
import Vorlix.Panes
import Vorlix.TerminalViewer
import Vorlix.NativeTerminals

// The input strip under a mirrored agent pane: the key strip (with the attach
// button) and the slash-command palette above it, the images waiting to go
// with the message, the message field with its send button, the viewer's
// attachment transfer, the slash hint and the send error with Retry. Sending goes through the pane viewer
// (`model`) and, for images, `imageController`; the bar keeps only its draft.
//
// Keys (the app's shortcuts use Ctrl+Shift; a plain Ctrl keeps its terminal
// meaning): Return sends (Shift+Return or Alt+Return starts a new line),
// Ctrl+Shift+Return sends, arrows with an empty draft go to the pane,
// Ctrl+Shift+Up/Down recall sent messages, Ctrl+U clears the line before the
// caret, Ctrl+D clears the draft, Ctrl+Shift+V pastes at the end of the draft.
Rectangle {
    id: bar

    required property ComposerTarget model
    // Images pending for the viewer's pane; none: the bar attaches no images.
    property ImageAttachmentController imageController: null
    // The viewer whose pane's live status the key strip shows and whose
    // attachment transfer the bar shows; none: neither.
    property TerminalViewerModel viewerModel: null
    property bool wallpaperActive: false
    readonly property alias composer: composer
    readonly property alias field: field

    readonly property string paneLabel: model.selectedPaneLabel
    readonly property string errorText: composer.errorText

    implicitHeight: column.implicitHeight + 16
    color: wallpaperActive ? "transparent" : VovevTheme.panel
    border.width: wallpaperActive ? 1.5 : 0
    border.color: VovevTheme.hairlineOnWallpaper


    TerminalComposer {
        id: composer
        target: bar.model
        imageController: bar.imageController
        onFocusRequested: {
            field.forceActiveFocus()
            field.cursorPosition = field.length
        }
        onCaretRequested: position => field.cursorPosition = position
    }

    FileDialog {
        id: imagePicker
        objectName: "composerImagePicker"
        fileMode: FileDialog.OpenFiles
        nameFilters: [LanguageManager.fill(qsTr("composer.images_filter"), ["*.png *.jpg *.jpeg *.gif *.webp *.bmp *.tif *.tiff *.heic"])]
        onAccepted: composer.attachPickedImages(selectedFiles)
    }

    StableVovevGlassOnWallpaper {
        anchors.fill: parent
        visible: bar.wallpaperActive
        z: -1
    }

    Column {
        id: column
        x: 14
        y: 8
        width: parent.width - 28
        spacing: 6

        ComposerNavKeyStrip {
            id: strip
            width: parent.width
            model: bar.model
            composer: composer
            wallpaperActive: bar.wallpaperActive
            attachEnabled: bar.imageController !== null && composer.canAttachImage
            viewerModel: bar.viewerModel
            onAttachRequested: imagePicker.open()
            z: 10

            SlashCommandPaletteView {
                id: palette
                objectName: "slashPalette"
                readonly property int n: composer.palette.count
                visible: composer.paletteShown
                opacity: visible ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: VovevTheme.motionDuration } }
                y: -(23 * n + 12 + 2 * (n - 1) + 6)
                commands: composer.palette
                highlightedIndex: composer.paletteSelection
                onHoveredRow: row => composer.paletteSelection = row
                onSelected: row => composer.choosePaletteRow(row)
            }
        }

        Flickable {
            id: attachmentRow
            objectName: "composerAttachments"
            width: parent.width
            height: 48
            visible: composer.pendingImageCount > 0
            contentWidth: thumbnails.implicitWidth
            contentHeight: height
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Row {
                id: thumbnails
                height: parent.height
                spacing: 8

                Text {
                    objectName: "composerImageCounter"
                    anchors.verticalCenter: parent.verticalCenter
                    text: composer.pendingImageCount + "/" + 4
                    textFormat: Text.PlainText
                    Accessible.name: text
                    font: FontScale.micro
                    color: composer.pendingImageCount > 3 ? VovevTheme.reconnecting : VovevTheme.textMuted
                }
                Repeater {
                    model: composer.pendingImageCount
                    delegate: Item {
                        required property int index
                        anchors.verticalCenter: parent.verticalCenter
                        width: 44
                        height: 44

                        PendingImageThumbnail {
                            x: 0
                            y: 4
                            width: 40
                            height: 40
                            controller: bar.imageController
                            index: parent.index
                        }
                        Rectangle {
                            x: 0
                            y: 4
                            width: 40
                            height: 40
                            radius: 6
                            color: "transparent"
                            border.width: 1
                            border.color: VovevTheme.hairline
                        }
                        AbstractButton {
                            objectName: "removeImage_" + parent.index
                            x: 28
                            y: 0
                            width: 16
                            height: 16
                            focusPolicy: Qt.NoFocus
                            Accessible.name: qsTr("macos.mac_board_sheets.remove_image")
                            Accessible.onPressAction: clicked()
                            onClicked: if (bar.imageController) bar.imageController.removeImage(parent.index)
                            background: Rectangle {
                                radius: width / 2
                                color: Qt.rgba(0, 0, 0, 0.65)
                            }
                            contentItem: SymbolIcon {
                                name: "xmark"
                                size: 9
                                color: "white"
                            }
                        }
                    }
                }
            }
        }

        Row {
            id: inputRow
            width: parent.width
            spacing: 10

            ScrollView {
                id: fieldScroll
                width: inputRow.width - sendButton.width - inputRow.spacing
                height: Math.min(Math.max(field.implicitHeight, 2 * field.lineHeight + 12), 5 * field.lineHeight + 12)

                TextArea {
                    id: field
                    objectName: "composerField"
                    readonly property real lineHeight: fieldMetrics.height
                    text: composer.draft
                    onTextChanged: if (text !== composer.draft) composer.draft = text
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    font: FontScale.body
                    color: bar.wallpaperActive ? VovevTheme.textPrimaryOnDarkWallpaperIsland : VovevTheme.textPrimary
                    placeholderText: bar.model.canSend ? qsTr("Message…") : qsTr("Select a running pane to send")
                    placeholderTextColor: bar.wallpaperActive ? VovevTheme.textMutedOnDarkWallpaperIsland : VovevTheme.textMuted
                    enabled: bar.model.canSend && !bar.model.isSending
                    selectByMouse: true
                    background: Rectangle {
                        radius: 8
                        color: bar.wallpaperActive ? Qt.rgba(0, 0, 0, 0.32) : VovevTheme.hoverFill
                        border.width: 1
                        border.color: field.activeFocus ? VovevColor.opacity(VovevTheme.accent, 0.7)
                                                        : (bar.wallpaperActive ? VovevTheme.hairlineOnWallpaper : VovevTheme.hairline)
                    }

                    Keys.priority: Keys.BeforeItem
                    Keys.onPressed: event => {
                        if (composer.handleKey(event.key, event.modifiers, field.activeFocus)) {
                            event.accepted = true
                            return
                        }
                        const ctrlOnly = (event.modifiers & (Qt.ControlModifier | Qt.ShiftModifier | Qt.AltModifier | Qt.MetaModifier)) === Qt.ControlModifier
                        const command = (event.modifiers & (Qt.ControlModifier | Qt.ShiftModifier | Qt.AltModifier | Qt.MetaModifier)) === (Qt.ControlModifier | Qt.ShiftModifier)
                        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                            if (command) {
                                composer.submit()
                                event.accepted = true
                            } else if (!(event.modifiers & (Qt.ShiftModifier | Qt.AltModifier))) {
                                composer.returnPressed(field.inputMethodComposing)
                                event.accepted = !field.inputMethodComposing
                            }
                        } else if (ctrlOnly && event.key === Qt.Key_U && composer.draft.length > 0) {
                            composer.discardLine(field.selectionStart)
                            event.accepted = true
                        } else if (ctrlOnly && event.key === Qt.Key_D && composer.draft.length > 0) {
                            composer.clearDraft()
                            event.accepted = true
                        } else if (command && event.key === Qt.Key_V && bar.model.canSend && !bar.model.isSending) {
                            composer.pasteFromClipboard()
                            event.accepted = true
                        }
                    }

                    FontMetrics {
                        id: fieldMetrics
                        font: field.font
                    }
                }
            }

            AbstractButton {
                id: sendButton
                objectName: "sendButton"
                width: 32
                height: 28
                anchors.bottom: parent.bottom
                enabled: composer.canSubmit
                focusPolicy: Qt.NoFocus
                hoverEnabled: true
                Accessible.name: ToolTip.text
                Accessible.onPressAction: if (enabled) clicked()
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: LanguageManager.fill(qsTr("macos.terminal.send_to"),
                                     [bar.paneLabel.length > 0 ? bar.paneLabel : qsTr("macos.terminal.selected_pane")])
                onClicked: composer.submit()
                background: Rectangle {
                    radius: 6
                    color: sendButton.pressed ? VovevTheme.pressedFill : VovevTheme.hoverFill
                    border.width: 1
                    border.color: VovevTheme.hairline
                }
                contentItem: Item {
                    ProgressSpinner {
                        anchors.centerIn: parent
                        width: 16
                        height: 16
                        running: bar.model.isSending
                        visible: running
                    }
                    SymbolIcon {
                        anchors.centerIn: parent
                        visible: !bar.model.isSending
                        name: "arrow.up.circle.fill"
                        size: 16
                        color: sendButton.enabled ? VovevTheme.accent : VovevTheme.textMuted
                    }
                }
            }
        }

        // The viewer's attachment transfer (copying, attached, or failed and
        // why): while there is one it speaks instead of the error banner.
        Loader {
            objectName: "composerTransferStatus"
            active: bar.viewerModel !== null
            visible: item !== null && item.transfer.isValid
            sourceComponent: AttachmentTransferStatus {
                viewerModel: bar.viewerModel
            }
        }

        Row {
            id: slashHint
            objectName: "slashHint"
            spacing: 5
            visible: opacity > 0
            opacity: composer.slashCommandDraft ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: VovevTheme.motionDuration } }
            Accessible.name: qsTr("macos.terminal_composer_bar.this_will_run_as_a_slash_command_in")
            SymbolIcon {
                name: "terminal"
                size: 11
                color: VovevTheme.textMuted
            }
            Text {
                objectName: "slashHintText"
                width: Math.min(implicitWidth, column.width - 20)
                text: LanguageManager.fill(qsTr("macos.terminal.slash_command_runs_in"),
                             [bar.paneLabel.length > 0 ? bar.paneLabel : qsTr("macos.terminal.the_agent")])
                textFormat: Text.PlainText
                Accessible.ignored: true
                elide: Text.ElideRight
                maximumLineCount: 1
                font: FontScale.caption
                color: VovevTheme.textMuted
            }
        }

        Row {
            id: errorBanner
            objectName: "composerErrorBanner"
            spacing: 8
            visible: opacity > 0
            opacity: bar.errorText.length > 0 ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: VovevTheme.motionDuration } }
            SymbolIcon {
                name: "exclamationmark.triangle.fill"
                size: 11
                color: VovevTheme.reconnecting
            }
            Text {
                objectName: "composerErrorText"
                width: Math.min(implicitWidth, column.width - 120)
                text: bar.errorText
                textFormat: Text.PlainText
                Accessible.name: text
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font: FontScale.caption
                color: VovevTheme.reconnecting
            }
            GlassButton {
                objectName: "composerRetry"
                visible: bar.model.hasPendingMessage
                compact: true
                text: qsTr("macos.terminal_composer_bar.retry")
                onClicked: composer.retryPending()
            }
        }
    }
}
