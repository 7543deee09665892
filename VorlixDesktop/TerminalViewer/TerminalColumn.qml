import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.LiveTerminal
import Vorlix.NativeTerminals
import Vorlix.Panes
import Vorlix.UiKit
import Vorlix.TerminalViewer

// The right-hand part of the Live Terminal surface: for a viewer state
// without a terminal, an empty state with its one action; otherwise the
// canvas stack — the pane header, the terminal area (the live terminal in raw
// mode, the transcript canvas in chat mode) with its overlays, the awaiting
// card, the error pill and the drop target, and in chat mode the composer.
// It also carries the window's pane shortcuts (Ctrl+Shift or Ctrl+Alt: plain
// Ctrl keys belong to the terminal) and the key that leaves the terminal.
//
// It owns no store: everything follows the viewer model. Dropped files and
// images go to the file-drop handler, which asks before copying a large
// folder. The host places the header bar, the feed-interrupted banner and the
// terminal backdrop through the component slots below, and answers the
// signals.
Item {
    id: column

    required property TerminalViewerModel viewerModel
    required property ImageAttachmentController imageController
    // Makes the live terminal of the selected pane.
    required property LiveTerminalSurfaceMaker surfaceMaker

    // The stored raw-mode setting: the live terminal (true) or chat mode.
    property bool rawMode: true
    // The Live Terminal surface is the one shown (the window keeps it while hidden).
    property bool surfaceIsActive: true
    // The supervisor saw the daemon running: "Start Vorlix" is not offered.
    property bool daemonRunning: false
    readonly property bool wallpaperActive: SharedWallpaper.active
    // A drag with files or images hovers over the terminal area.
    readonly property bool fileDropTargeted: presenter.fileDropTargeted
    // The composer's field has the keyboard focus.
    property bool composerHasFocus: false

    // Slots, each made once per canvas stack (null: nothing there).
    property Component header: null
    property Component feedInterruptedOverlay: null
    property Component terminalBackdrop: null

    // Surface ids the router presents ("crew-control", "sign-in").
    signal presentSurface(string surfaceId)
    signal startDaemonRequested()

    TerminalColumnPresenter {
        id: presenter
        viewerModel: column.viewerModel
        imageController: column.imageController
        rawMode: column.rawMode
        daemonRunning: column.daemonRunning
        onStartDaemonRequested: column.startDaemonRequested()
        onPresentRequested: surfaceId => column.presentSurface(surfaceId)
    }

    TerminalFileDropHandler {
        id: dropHandler
        viewerModel: column.viewerModel
        imageController: column.imageController
    }
    LargeFolderQuestionAlert {
        handler: dropHandler
    }

    // Each empty state is a view of its own, and so is the stack of a pane
    // that ended; the reconnecting and streaming states share one stack, so
    // the terminal stays across them. An empty state shown over the streaming
    // stack (the daemon restarting) hides it without ending it: its live
    // terminals keep their pages for when the pane shows again.
    readonly property int content: presenter.content
    property bool keepsLiveStack: false
    function followContent() {
        if (content === TerminalColumnPresenter.CanvasStack)
            keepsLiveStack = true
        else if (content === TerminalColumnPresenter.PaneEndedStack)
            keepsLiveStack = false
    }
    onContentChanged: followContent()
    Component.onCompleted: followContent()

    KeyedLoader {
        id: detail
        objectName: "terminalColumnDetail"
        anchors.fill: parent
        visible: column.content !== TerminalColumnPresenter.EmptyState
        key: column.content === TerminalColumnPresenter.PaneEndedStack ? "ended"
            : column.content === TerminalColumnPresenter.CanvasStack || column.keepsLiveStack ? "live" : ""
        sourceComponent: canvasStack
    }
    KeyedLoader {
        anchors.fill: parent
        key: column.content === TerminalColumnPresenter.EmptyState ? "empty:" + presenter.emptyState.systemImage
            + ":" + presenter.emptyState.title : ""
        sourceComponent: emptyState
    }

    Component {
        id: emptyState
        ViewerEmptyState {
            objectName: "viewerEmptyState"
            readonly property viewerEmptyStateContent content: presenter.emptyState
            systemImage: content.systemImage
            title: content.title
            message: content.message
            actionTitle: content.actionTitle
            showsProgress: content.showsProgress
            action: content.hasAction ? function () { presenter.runEmptyStateAction() } : undefined
        }
    }
    Component {
        id: canvasStack
        ColumnLayout {
            id: stack
            readonly property bool paneEnded: detail.key === "ended"
            readonly property bool showsComposer: !paneEnded && !column.rawMode
            // The selected pane's live terminal is on screen.
            readonly property bool liveShown: column.content === TerminalColumnPresenter.CanvasStack && presenter.useWebTerminal
            objectName: paneEnded ? "paneEndedStack" : "canvasStack"
            spacing: 0

            ViewerChatLink {
                id: chat
                viewerModel: column.viewerModel
            }
            // The composer keeps its own Ctrl+Shift+Up/Down (sent-message recall).
            Binding {
                target: column
                property: "composerHasFocus"
                value: composerLoader.item !== null && composerLoader.item.field.activeFocus
            }

            Loader {
                objectName: "paneHeaderSlot"
                Layout.fillWidth: true
                sourceComponent: column.header
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: VovevTheme.hairline
            }

            Item {
                id: area
                objectName: "terminalArea"
                Layout.fillWidth: true
                Layout.fillHeight: true

                // The live terminals' backdrop: one for all of them, tinted with
                // the canvas of the one shown (a pane opened paints nothing new).
                property color liveCanvasTint: "transparent"
                Loader {
                    id: liveBackdrop
                    anchors.fill: parent
                    active: presenter.useWebTerminal
                    visible: stack.liveShown
                    sourceComponent: column.terminalBackdrop
                }
                Binding {
                    target: liveBackdrop.item
                    when: liveBackdrop.item !== null
                    property: "canvasTint"
                    value: area.liveCanvasTint
                }

                // 1. The terminal: the live terminal of the selected pane, made
                // for each pane and machine and kept for a while after another
                // is shown (paused, detached), so a switch back shows its last
                // frame at once while it attaches again; else the transcript canvas.
                Repeater {
                    model: KeptTerminalKeys {
                        current: stack.liveShown ? presenter.terminalKey : ""
                    }
                    delegate: Item {
                        id: kept
                        required property string terminalKey
                        readonly property bool isCurrent: stack.liveShown && terminalKey === presenter.terminalKey
                        width: area.width
                        height: area.height
                        visible: isCurrent
                        // The backdrop takes the canvas of the terminal shown.
                        readonly property color canvasTint: liveSlot.item ? liveSlot.item.canvasColor : "transparent"
                        function publishCanvas() {
                            if (isCurrent)
                                area.liveCanvasTint = canvasTint
                        }
                        onCanvasTintChanged: publishCanvas()
                        onIsCurrentChanged: publishCanvas()
                        Component.onCompleted: publishCanvas()

                        LiveTerminalSurfaceHolder {
                            id: holder
                            maker: column.surfaceMaker
                            viewerModel: column.viewerModel
                            fileDropHandler: dropHandler
                            isActive: column.surfaceIsActive && kept.isCurrent
                            appForeground: column.viewerModel.isWindowVisibleForRendering
                            wallpaperActive: column.wallpaperActive
                            wallpaperLuminance: SharedWallpaper.luminance
                        }
                        Loader {
                            id: liveSlot
                            objectName: kept.isCurrent ? "liveTerminalSlot" : "keptTerminalSlot"
                            anchors.fill: parent
                            active: holder.store !== null
                            sourceComponent: MacRealTerminalSurface {
                                objectName: kept.isCurrent ? "liveTerminal" : "keptLiveTerminal"
                                drawsCanvas: liveBackdrop.item === null
                                store: holder.store
                                shown: kept.isCurrent
                                paneName: kept.isCurrent ? column.viewerModel.selectedPaneLabel : ""
                            }
                        }
                    }
                }
                // The page loaded ahead for the next pane opened, at the size
                // of the terminals here (taken, it shows without a refit):
                // never shown, and dropped while no live terminal is on screen
                // or no other pane is listed to open.
                SparePageShelf {
                    anchors.fill: parent
                    spare: column.surfaceMaker.sparePage
                    wanted: column.surfaceIsActive && column.viewerModel.isWindowVisibleForRendering && stack.liveShown
                            && column.viewerModel.paneList.paneCount > 1
                }
                Item {
                    objectName: "transcriptCanvasLayer"
                    anchors.fill: parent
                    visible: !presenter.useWebTerminal

                    Loader {
                        id: transcriptBackdrop
                        anchors.fill: parent
                        active: parent.visible
                        sourceComponent: column.terminalBackdrop
                    }
                    // The canvas: drawn into the backdrop's picture when there is one.
                    Rectangle {
                        id: transcriptCanvasFill
                        anchors.fill: parent
                        visible: transcriptBackdrop.item === null
                        color: VovevColor.opacity(VovevTheme.terminalCanvasFill,
                                                  column.wallpaperActive ? WallpaperPreferences.terminalCanvasScrimOpacity : 1.0)
                    }
                    Binding {
                        target: transcriptBackdrop.item
                        when: transcriptBackdrop.item !== null
                        property: "canvasTint"
                        value: transcriptCanvasFill.color
                    }
                    Loader {
                        id: canvasLoader
                        anchors.fill: parent
                        active: parent.visible
                        sourceComponent: TerminalCanvasView {
                            objectName: "transcriptCanvas"
                            fontSize: 13
                            isActive: column.surfaceIsActive
                            wallpaperActive: column.wallpaperActive
                            Component.onCompleted: chat.canvas = canvas
                            onWidthChanged: column.viewerModel.canvasWidthChanged(width)
                        }
                        onLoaded: column.viewerModel.canvasWidthChanged(item.width)
                    }
                }

                // 2. Content overlays, or 3. the pane-ended card.
                TerminalLoadingOverlay {
                    anchors.fill: parent
                    visible: !stack.paneEnded
                    isLoading: !stack.paneEnded
                               && column.viewerModel.transcript.terminalLoadState.isLoading
                }
                TerminalEmptyOverlay {
                    objectName: "terminalEmptyOverlay"
                    anchors.fill: parent
                    visible: !stack.paneEnded
                             && column.viewerModel.transcript.terminalLoadState.isEmpty
                }
                Loader {
                    objectName: "feedInterruptedSlot"
                    anchors.fill: parent
                    active: !stack.paneEnded && !column.rawMode
                            && column.viewerModel.transcript.terminalFeedHealth === PaneContentStore.Retrying
                    sourceComponent: column.feedInterruptedOverlay
                }
                PaneEndedOverlay {
                    objectName: "paneEndedOverlay"
                    anchors.fill: parent
                    visible: stack.paneEnded
                    ranAgent: column.viewerModel.selectedPaneRanAgent
                }

                // 4. The awaiting-you card, at the bottom; a new prompt makes a new card.
                KeyedLoader {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: item ? item.implicitHeight : 0
                    key: !stack.paneEnded && presenter.showsAwaitingCard ? column.viewerModel.answers.visibleAwaiting.id : ""
                    sourceComponent: ApprovalCardView {
                        objectName: "awaitingCard"
                        prompt: column.viewerModel.answers.visibleAwaiting
                        isAnswering: column.viewerModel.answers.isAnswering
                        errorText: column.viewerModel.answers.answerError
                        onAnswer: option => column.viewerModel.answers.answerOption(option)
                        onSendFreeText: text => column.viewerModel.answers.answerWithText(text)
                        onDismiss: column.viewerModel.answers.dismissAwaiting()
                        // It moves in from the bottom edge while it fades in.
                        opacity: 0
                        transform: Translate {
                            id: slide
                            y: 24
                            Behavior on y { NumberAnimation { duration: VovevTheme.motionDuration } }
                        }
                        Component.onCompleted: {
                            opacity = 1
                            slide.y = 0
                        }
                        Behavior on opacity { NumberAnimation { duration: VovevTheme.motionDuration } }
                    }
                }

                // 5. The error pill (raw mode, no transfer shown); a click clears both errors.
                AbstractButton {
                    id: pill
                    objectName: "errorPill"
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 16
                    width: Math.min(implicitWidth, parent.width - 32)
                    visible: opacity > 0
                    opacity: presenter.showsErrorPill ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: VovevTheme.motionDuration } }
                    leftPadding: 12
                    rightPadding: 12
                    topPadding: 6
                    bottomPadding: 6
                    text: presenter.errorPillText
                    Accessible.name: text
                    contentItem: RowLayout {
                        spacing: 6
                        SymbolIcon {
                            Layout.alignment: Qt.AlignTop
                            name: "exclamationmark.triangle.fill"
                            size: FontScale.caption.pixelSize
                            color: VovevTheme.reconnecting
                        }
                        Text {
                            Layout.fillWidth: true
                            Layout.maximumWidth: area.width - 80
                            text: pill.text
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            font: FontScale.caption
                            color: VovevTheme.reconnecting
                        }
                    }
                    background: Rectangle {
                        radius: height / 2
                        color: VovevColor.opacity(VovevTheme.terminalCanvasFill, 0.92)
                    }
                    onClicked: presenter.clearErrors()
                }

                // 6. The drop overlay (it decides itself when to show).
                TerminalFileDropOverlay {
                    objectName: "terminalFileDropOverlay"
                    anchors.fill: parent
                    destination: dropHandler.destination
                    machineName: column.viewerModel.remoteMachineName
                    forceVisible: false
                    isTargeted: presenter.fileDropTargeted
                }

                // 7. The transfer status (raw mode); takes no input.
                Loader {
                    objectName: "transferStatusSlot"
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 42
                    enabled: false
                    active: presenter.showsTransferStatus
                    sourceComponent: AttachmentTransferStatus {
                        viewerModel: column.viewerModel
                    }
                }

                // Files and images dropped on the terminal area.
                DropArea {
                    objectName: "terminalDropArea"
                    anchors.fill: parent
                    onEntered: drag => {
                        drag.accepted = dropHandler.accepts(drag)
                        presenter.fileDropTargeted = drag.accepted
                    }
                    onExited: presenter.fileDropTargeted = false
                    onDropped: drop => {
                        presenter.fileDropTargeted = false
                        drop.accepted = dropHandler.handleDrop(drop)
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: VovevTheme.hairline
            }
            Loader {
                id: composerLoader
                objectName: "composerSlot"
                Layout.fillWidth: true
                active: stack.showsComposer && chat.composerTarget !== null
                visible: active
                sourceComponent: TerminalComposerBar {
                    objectName: "terminalComposer"
                    model: chat.composerTarget
                    imageController: column.imageController
                    viewerModel: column.viewerModel
                    wallpaperActive: column.wallpaperActive
                }
            }
        }
    }

    // Ctrl+Shift+Tab leaves the terminal, which keeps Tab for the shell: the
    // keyboard goes to the next control in Tab order (the awaiting card's
    // first button when one shows).
    Shortcut {
        objectName: "shortcutLeaveTerminal"
        sequences: ["Ctrl+Shift+Tab", "Ctrl+Shift+Backtab"]
        enabled: column.surfaceIsActive
        onActivated: {
            const focused = column.Window.activeFocusItem
            if (!column.holdsTerminal(focused))
                return
            // The first control after it that is not part of it.
            let next = focused.nextItemInFocusChain(true)
            for (let step = 0; next && next !== focused && column.holdsTerminal(next) && step < 64; ++step)
                next = next.nextItemInFocusChain(true)
            if (next && next !== focused && !column.holdsTerminal(next))
                next.forceActiveFocus(Qt.TabFocusReason)
        }
    }
    // Whether `item` is the terminal or lies inside it (the live terminal or the transcript canvas).
    function holdsTerminal(item) {
        for (let each = item; each; each = each.parent) {
            if (each.objectName === "liveTerminalSlot" || each.objectName === "transcriptCanvasLayer")
                return true
            if (each === column)
                return false
        }
        return false
    }

    // The window's pane shortcuts, while the surface is shown.
    Shortcut {
        objectName: "shortcutJumpToLive"
        sequence: "Ctrl+Shift+Down"
        enabled: column.surfaceIsActive && !column.composerHasFocus
        onActivated: column.viewerModel.canvas.perform(CanvasCommandBus.JumpToLive)
    }
    Shortcut {
        objectName: "shortcutPreviousPane"
        sequence: "Ctrl+Shift+["
        enabled: column.surfaceIsActive
        onActivated: column.viewerModel.selectRelative(-1)
    }
    Shortcut {
        objectName: "shortcutNextPane"
        sequence: "Ctrl+Shift+]"
        enabled: column.surfaceIsActive
        onActivated: column.viewerModel.selectRelative(1)
    }
    // Ctrl+Alt+digit: Ctrl+Shift+digit belongs to the window's surfaces.
    Instantiator {
        model: 9
        delegate: Shortcut {
            required property int index
            objectName: "shortcutPane" + (index + 1)
            sequence: "Ctrl+Alt+" + (index + 1)
            enabled: column.surfaceIsActive
            onActivated: column.viewerModel.selectByIndex(index + 1)
        }
    }
}
