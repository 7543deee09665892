import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Shell
import Vorlix.TerminalViewer

// The main window's content: the rail at the leading edge and the routed
// surface beside it. The Live Terminal layer always stays in the tree; other
// pages are laid over it, so switching away and back keeps its state. Without
// a tray the rail opens the status panel over the window, scrolling within it.
GlassWindowRoot {
    id: view
    objectName: "mainWindowView"
    surface: "main-window"
    implicitWidth: 1040
    implicitHeight: 660

    readonly property string selected: MainWindowRouter.selectedSurface
    readonly property bool showsTerminal: selected === "terminal-viewer"
    readonly property bool wallpaperActive: WallpaperEnvironment.active
    // The status panel's model, handed over by the app; the rail offers the
    // panel when the model says so (no tray).
    property StatusPanelModel statusPanel: null
    // The Live Terminal surface's store, handed over by the app.
    property TerminalViewerWindowStore liveTerminal: null
    property LiveTerminalSurfaceMaker liveTerminalSurfaces: null
    readonly property bool offersStatusPanel: statusPanel !== null && statusPanel.offeredInMainWindow
    readonly property alias statusPanelPopup: statusPanelPopup
    // While set, the window draws its frame and rail without a page: its
    // controller sets it for the first frame only.
    property bool holdsPage: false
    // The Live Terminal is made the first time it shows, then kept.
    property bool liveTerminalShown: showsTerminal
    onShowsTerminalChanged: if (showsTerminal) liveTerminalShown = true

    Connections {
        target: view.statusPanel
        function onMainWindowPanelRequested() { statusPanelPopup.open() }
    }

    VovevBackdrop { visible: !view.wallpaperActive }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        SurfaceLauncherRail {
            id: rail
            Layout.fillHeight: true
            Layout.preferredWidth: 56
            selectedSurfaceID: view.selected
            offersStatusPanel: view.offersStatusPanel
            statusTone: view.statusPanel ? view.statusPanel.status.tone : Tone.Reconnecting
            statusPanelOpen: statusPanelPopup.opened
            onSelected: surface => MainWindowRouter.present(surface.id)
            onStatusPanelRequested: statusPanelPopup.opened ? statusPanelPopup.close() : statusPanelPopup.open()
        }

        Item {
            id: contentArea
            objectName: "contentArea"
            Layout.fillWidth: true
            Layout.fillHeight: true

            // Live Terminal: made the first time it shows, then hidden and
            // inert while another page shows. Not visible then either: an ignored item still shows its
            // children to assistive technologies, an invisible one does not.
            Item {
                id: terminalLayer
                objectName: "liveTerminalLayer"
                anchors.fill: parent
                opacity: view.showsTerminal ? 1 : 0
                enabled: view.showsTerminal
                visible: view.showsTerminal
                Accessible.ignored: !view.showsTerminal

                // Loaded by address: nothing of it is read before it first shows.
                Loader {
                    id: liveTerminalSurface
                    objectName: "liveTerminalSurface"
                    anchors.fill: parent
                    active: !view.holdsPage && view.liveTerminal !== null && view.liveTerminalShown
                    onActiveChanged: load()
                    Component.onCompleted: load()
                    function load() {
                        if (active && source.toString() === "")
                            setSource("qrc:/Vorlix/TerminalViewer/TerminalViewerWindow.qml",
                                      { store: view.liveTerminal, surfaceMaker: view.liveTerminalSurfaces })
                    }
                }
                Binding {
                    target: liveTerminalSurface.item
                    when: liveTerminalSurface.item !== null
                    property: "daemonRunning"
                    value: view.statusPanel !== null && view.statusPanel.poller.isRunning
                }
                Connections {
                    target: liveTerminalSurface.item
                    ignoreUnknownSignals: true
                    function onPresentRequested(surfaceId) { MainWindowRouter.present(surfaceId) }
                    function onStartDaemonRequested() { if (view.statusPanel) view.statusPanel.poller.startDaemon() }
                }
            }

            Loader {
                id: pageLayer
                objectName: "pageLayer"
                anchors.fill: parent
                active: !view.holdsPage && !view.showsTerminal
                opacity: active ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: VovevTheme.motionDuration; easing.type: Easing.InOutQuad } }
                sourceComponent: pageComponent
            }
        }
    }

    // The status panel over the window, beside the rail, never taller than
    // the window: it scrolls within.
    Popup {
        id: statusPanelPopup
        objectName: "mainWindowStatusPanel"
        readonly property bool stoppingForQuit: view.statusPanel !== null && view.statusPanel.quitFlow.isStoppingForQuit
        x: rail.width + 8
        y: Math.max(8, view.height - height - 8)
        width: 300
        height: Math.min(implicitContentHeight, view.height - 16)
        padding: 0
        focus: true
        closePolicy: stoppingForQuit ? Popup.NoAutoClose : (Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent)
        // A hairline edge sets the panel off the page beneath it.
        background: Rectangle {
            color: "transparent"
            border.width: 1
            border.color: VovevTheme.hairline
        }
        // Made the first time it opens, then kept.
        property bool wanted: false
        onAboutToShow: wanted = true
        contentItem: Loader {
            active: view.statusPanel !== null && statusPanelPopup.wanted
            sourceComponent: StatusPanel {
                model: view.statusPanel
                onDismissRequested: statusPanelPopup.close()
            }
        }
        onOpened: if (contentItem.item) contentItem.item.shown()
        // Closed with Escape, it gives the keyboard back to the rail's button.
        readonly property PopupFocusReturn focusReturn: PopupFocusReturn { popup: statusPanelPopup }
        // Named as its button is, in the language shown now.
        readonly property string accessibleName: qsTr("tray.status_panel")
        onAccessibleNameChanged: PopupAccessibility.name(statusPanelPopup, accessibleName)
        Component.onCompleted: PopupAccessibility.name(statusPanelPopup, accessibleName)
    }

    // One command per surface: Ctrl+Shift+key, never a bare Ctrl combination
    // a terminal needs.
    Instantiator {
        model: MainWindowRouter.allSurfaces
        delegate: Shortcut {
            required property vorlixSurface surface
            objectName: "command-" + surface.id
            sequence: surface.shortcut
            enabled: surface.shortcut !== ""
            context: Qt.ApplicationShortcut
            onActivated: MainWindowRouter.present(surface.id)
        }
    }

    // New Terminal (Command-T under the key mapping): a shell in a native panel of its own.
    Shortcut {
        objectName: "command-new-terminal"
        sequence: VorlixTerminalCommands.newTerminalShortcut
        context: Qt.ApplicationShortcut
        onActivated: VorlixTerminalCommands.newTerminal()
    }

    // Escape leaves a pushed page; elsewhere it stays with the page.
    Shortcut {
        sequence: "Escape"
        enabled: MainWindowRouter.showsPushedPage
        onActivated: MainWindowRouter.goBack()
    }

    Component {
        id: pageComponent
        Item {
            objectName: "page-" + view.selected
            // Hides the terminal underneath when there is no wallpaper.
            VovevBackdrop { visible: !view.wallpaperActive }
            ColumnLayout {
                anchors.fill: parent
                spacing: 0
                PushedSurfaceNavigationHeader {
                    Layout.fillWidth: true
                    visible: MainWindowRouter.showsPushedPage
                }
                SurfacePage {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    surfaceID: view.selected
                }
            }
        }
    }
}
