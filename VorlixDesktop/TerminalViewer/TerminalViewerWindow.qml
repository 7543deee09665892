import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Panes
import Vorlix.TerminalViewer

// The Live Terminal surface: the pane sidebar (search band, then the groups
// with their rows, or the empty or connecting state), the resize handle and
// the terminal column of the selected pane, over the wallpaper backdrop.
// The main window builds it once; it tells its store when it appears and
// goes. A click on a row selects the pane; everything the column shows
// follows the selection.
Item {
    id: surface
    required property TerminalViewerWindowStore store
    // Makes the live terminal of the pane shown; without it the terminal
    // column is left out (the sidebar alone).
    property LiveTerminalSurfaceMaker surfaceMaker: null
    // The supervisor sees the daemon running.
    property bool daemonRunning: false
    // Another surface of the main window is asked for ("crew-control", "sign-in").
    signal presentRequested(string surfaceId)
    // The column's "Start Vorlix".
    signal startDaemonRequested()

    readonly property TerminalViewerModel model: store.model
    readonly property PaneSidebarModel sidebarModel: store.sidebar
    readonly property bool hasWallpaper: WallpaperEnvironment.active
    readonly property bool sidebarZeroFillOnWallpaper: hasWallpaper && !VovevTheme.dark
    readonly property real wallpaperTransparency: WallpaperPreferences.transparency
    // What the terminal column draws behind the terminal text (none without a wallpaper).
    readonly property Component terminalBackdrop: hasWallpaper ? terminalBackdropComponent : null

    objectName: "terminalViewerWindow"
    Accessible.role: Accessible.Pane
    Accessible.name: qsTr("Live Terminal")
    implicitWidth: 720
    implicitHeight: 420

    Component.onCompleted: store.appeared()
    Component.onDestruction: store.disappeared()

    Component {
        id: headerComponent
        PaneHeaderBar {
            viewerModel: surface.model
            imageController: surface.store.imageController
        }
    }

    Component {
        id: feedInterruptedComponent
        TerminalFeedInterruptedOverlay {}
    }

    Component {
        id: terminalBackdropComponent
        MacTerminalWallpaperBackdrop {
            objectName: "terminalBackdrop"
            image: WallpaperEnvironment.image
            luminance: WallpaperEnvironment.luminance
            blurRadius: WallpaperPreferences.blurRadius
            dimAmount: WallpaperPreferences.terminalDimAmount
            appliesTerminalTextFloor: true
        }
    }

    // The window backdrop.
    MacTerminalWallpaperBackdrop {
        objectName: "windowBackdrop"
        anchors.fill: parent
        visible: surface.hasWallpaper
        image: WallpaperEnvironment.image
        luminance: WallpaperEnvironment.luminance
        blurRadius: WallpaperPreferences.blurRadius
        dimAmount: WallpaperPreferences.dimAmount
        appliesTerminalTextFloor: false
    }
    VovevBackdrop { visible: !surface.hasWallpaper }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            id: sidebar
            objectName: "paneSidebar"
            Layout.preferredWidth: surface.store.sidebarLayoutWidth
            Layout.minimumWidth: surface.store.sidebarLayoutWidth
            Layout.maximumWidth: surface.store.sidebarLayoutWidth
            Layout.fillHeight: true

            // Back to front: the floor overlay on a bare wallpaper, the
            // sidebar's backdrop, its fill.
            SidebarWallpaperFloorOverlay {
                objectName: "sidebarFloorOverlay"
                anchors.fill: parent
                visible: surface.sidebarZeroFillOnWallpaper
                floorOpacity: WallpaperEnvironment.luminance === undefined ? 0.72
                    : WallpaperSurfaceTokens.scaledTint(0.72, 0.565, surface.wallpaperTransparency)
            }
            VovevBackdrop { visible: !surface.hasWallpaper }
            WallpaperAdaptiveSurface {
                objectName: "sidebarGlass"
                anchors.fill: parent
                visible: surface.hasWallpaper && !surface.sidebarZeroFillOnWallpaper
                tint: VovevTheme.base
                tintOpacity: WallpaperSurfaceTokens.scaledTint(0.55, 0.37, surface.wallpaperTransparency)
                cornerRadius: 0
                sheen: false
                lightRole: "sidebarChrome"
            }
            Rectangle {
                objectName: "sidebarChromeFill"
                anchors.fill: parent
                visible: !surface.hasWallpaper
                color: VovevTheme.flatChromeFill
            }

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                // The search band.
                Item {
                    objectName: "sidebarSearchBand"
                    Layout.fillWidth: true
                    Layout.leftMargin: 14
                    Layout.rightMargin: 14
                    implicitHeight: 38
                    VovevHeaderBand {
                        anchors.fill: parent
                        onWallpaper: surface.hasWallpaper
                        edgeHighlight: false
                    }
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 22
                        anchors.rightMargin: 22
                        spacing: 6
                        SymbolIcon {
                            name: "magnifyingglass"
                            size: FontScale.caption.pixelSize
                            color: surface.hasWallpaper ? VovevTheme.sidebarChromeTextOnWallpaper : VovevTheme.textMuted
                        }
                        SidebarSearchField {
                            id: searchField
                            Layout.fillWidth: true
                            Layout.preferredHeight: 24
                            placeholderText: qsTr("terminal_viewer.sidebar.find_a_pane")
                            textColor: surface.hasWallpaper ? VovevTheme.sidebarChromeTextOnWallpaper : VovevTheme.textPrimary
                            onEdited: text => surface.sidebarModel.searchText = text
                            // Text set elsewhere replaces the field's only when it differs.
                            Connections {
                                target: surface.sidebarModel
                                function onSearchTextChanged() {
                                    if (searchField.text !== surface.sidebarModel.searchText)
                                        searchField.text = surface.sidebarModel.searchText
                                }
                            }
                            Rectangle {
                                objectName: "searchFieldBackground"
                                z: -1
                                anchors.fill: parent
                                anchors.leftMargin: -4
                                anchors.rightMargin: -4
                                color: surface.hasWallpaper
                                    ? Qt.rgba(0, 0, 0, WallpaperSurfaceTokens.scrim(
                                        surface.sidebarZeroFillOnWallpaper ? "controlFieldOnBareBackdrop" : "controlField",
                                        WallpaperEnvironment.luminance, surface.wallpaperTransparency))
                                    : VovevTheme.chipFill
                                border.width: 1
                                border.color: surface.hasWallpaper ? VovevTheme.sidebarChromeControlBorderOnWallpaper
                                                                   : VovevTheme.hairline
                                // A field under the keyboard shows more than its caret.
                                FocusRing { shown: searchField.activeFocus }
                            }
                        }
                    }
                }

                SidebarConnectingStateView {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    visible: surface.store.sidebarContent === TerminalViewerWindowStore.Connecting
                }
                SidebarEmptyStateView {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    visible: surface.store.sidebarContent === TerminalViewerWindowStore.Empty
                    isSearching: surface.sidebarModel.isSearching
                    onCreateAgentTeamRequested: surface.presentRequested("crew-control")
                }
                // With nothing in the list (the column says why), the search
                // band stays at the top.
                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    visible: surface.store.sidebarContent === TerminalViewerWindowStore.Nothing
                }
                ListView {
                    id: groupList
                    objectName: "paneGroupList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    // The gap above the list.
                    Layout.topMargin: 1
                    visible: surface.store.sidebarContent === TerminalViewerWindowStore.List
                    clip: true
                    spacing: 0
                    boundsBehavior: Flickable.StopAtBounds
                    model: surface.sidebarModel
                    Accessible.role: Accessible.List
                    Accessible.name: qsTr("terminal_viewer.sidebar.panes")
                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

                    // Tab and Shift+Tab walk the headers and rows in the order
                    // they show (a row made when its group opened comes last
                    // among the view's children), then leave the list.
                    function moveKeyboard(fromIndex, forward) {
                        const next = fromIndex + (forward ? 1 : -1)
                        if (next >= 0 && next < count) {
                            positionViewAtIndex(next, ListView.Contain)
                            const target = itemAtIndex(next)
                            if (target && target.control) {
                                target.control.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                                return true
                            }
                        }
                        // Out of the list: the first control past its edge.
                        const from = itemAtIndex(fromIndex)
                        let outside = from && from.control ? from.control.nextItemInFocusChain(forward) : null
                        for (let step = 0; outside && step < count + 8 && groupList.holds(outside); ++step)
                            outside = outside.nextItemInFocusChain(forward)
                        if (!outside || groupList.holds(outside))
                            return false
                        outside.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                        return true
                    }
                    function holds(item) {
                        for (let each = item; each; each = each.parent) {
                            if (each === groupList)
                                return true
                        }
                        return false
                    }
                    // A header pressed by keyboard keeps the keyboard while the
                    // rows around it are made again (the one open group changes).
                    function toggleGroupKeepingKeyboard(groupId, hadKeyboard) {
                        surface.sidebarModel.toggleGroup(groupId)
                        if (!hadKeyboard)
                            return
                        const index = surface.sidebarModel.indexOfGroup(groupId)
                        if (index < 0)
                            return
                        positionViewAtIndex(index, ListView.Contain)
                        const target = itemAtIndex(index)
                        if (target && target.control && !target.control.activeFocus)
                            target.control.forceActiveFocus(Qt.TabFocusReason)
                    }

                    add: Transition {
                        id: addTransition
                        ParallelAnimation {
                            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: VovevTheme.motionDuration; easing.type: Easing.InOutQuad }
                            NumberAnimation {
                                property: "y"
                                from: addTransition.ViewTransition.destination.y - 8
                                to: addTransition.ViewTransition.destination.y
                                duration: VovevTheme.motionDuration
                                easing.type: Easing.InOutQuad
                            }
                        }
                    }
                    remove: Transition {
                        NumberAnimation { property: "opacity"; to: 0; duration: VovevTheme.motionDuration; easing.type: Easing.InOutQuad }
                    }
                    // A row displaced while it still fades in (a search typed
                    // as rows come) stops its fade here: it ends fully drawn.
                    displaced: Transition {
                        NumberAnimation { property: "y"; duration: VovevTheme.motionDuration; easing.type: Easing.InOutQuad }
                        NumberAnimation { property: "opacity"; to: 1; duration: VovevTheme.motionDuration; easing.type: Easing.InOutQuad }
                    }

                    delegate: Item {
                        id: entry
                        required property int index
                        required property int kind
                        required property string groupId
                        required property string groupTitle
                        required property int count
                        required property int groupRunningCount
                        required property bool groupIsStale
                        required property bool isCollapsed
                        required property string paneId
                        required property string label
                        required property string parentChip
                        required property bool isRunning
                        required property bool isStale
                        required property string statusCaption
                        required property string agentKind
                        required property string avatarKind
                        required property string modelLabel
                        required property string modelReason
                        required property string paneLocation
                        required property bool isManager
                        required property bool isTakeoverParked
                        required property bool isAwaiting
                        required property int groupAwaitingCount

                        width: ListView.view ? ListView.view.width : 0
                        height: item.item ? item.item.implicitHeight : 0
                        // The header or row, for keyboard moves.
                        readonly property Item control: item.item

                        Loader {
                            id: item
                            width: parent.width
                            sourceComponent: entry.kind === PaneSidebarModel.Header ? headerComponent : rowComponent
                        }
                        Component {
                            id: headerComponent
                            GroupHeaderRow {
                                objectName: "groupHeader-" + entry.groupId
                                title: entry.groupTitle
                                count: entry.count
                                runningCount: entry.groupRunningCount
                                isStale: entry.groupIsStale
                                isCollapsed: entry.isCollapsed
                                awaitingCount: entry.groupAwaitingCount
                                onClicked: groupList.toggleGroupKeepingKeyboard(entry.groupId, activeFocus)
                                Keys.onTabPressed: event => event.accepted = groupList.moveKeyboard(entry.index, true)
                                Keys.onBacktabPressed: event => event.accepted = groupList.moveKeyboard(entry.index, false)
                            }
                        }
                        Component {
                            id: rowComponent
                            PaneRowView {
                                paneId: entry.paneId
                                label: entry.label
                                parentChip: entry.parentChip
                                isRunning: entry.isRunning
                                isStale: entry.isStale
                                statusCaption: entry.statusCaption
                                agentKind: entry.agentKind
                                avatarKind: entry.avatarKind
                                modelLabel: entry.modelLabel
                                modelReason: entry.modelReason
                                paneLocation: entry.paneLocation
                                isManager: entry.isManager
                                isTakeoverParked: entry.isTakeoverParked
                                isSelected: entry.paneId === surface.model.selectedPaneId
                                isAwaiting: entry.isAwaiting
                                onClicked: surface.model.selectPane(entry.paneId, true)
                                Keys.onTabPressed: event => event.accepted = groupList.moveKeyboard(entry.index, true)
                                Keys.onBacktabPressed: event => event.accepted = groupList.moveKeyboard(entry.index, false)
                            }
                        }
                    }
                    ThinScrollerProbe {}

                    // A pane picked by keyboard: its row, now listed, comes into view.
                    Connections {
                        target: surface.store
                        function onRevealPaneRequested(paneId) {
                            const index = surface.sidebarModel.indexOfPane(paneId)
                            if (index >= 0)
                                groupList.positionViewAtIndex(index, ListView.Contain)
                        }
                    }
                }
            }
        }

        SidebarResizeHandle {
            Layout.fillHeight: true
            Layout.preferredWidth: 8
            isDragging: surface.store.isResizingSidebar
            onDragged: translation => surface.store.dragSidebar(translation)
            onDragEnded: surface.store.endSidebarDrag()
        }

        // The terminal column of the selected pane.
        Item {
            id: columnArea
            objectName: "terminalColumnSlot"
            Layout.fillWidth: true
            Layout.fillHeight: true

            Loader {
                anchors.fill: parent
                active: surface.surfaceMaker !== null
                sourceComponent: TerminalColumn {
                    viewerModel: surface.model
                    imageController: surface.store.imageController
                    surfaceMaker: surface.surfaceMaker
                    rawMode: surface.store.terminalRawMode
                    surfaceIsActive: surface.store.surfaceIsActive
                    daemonRunning: surface.daemonRunning
                    terminalBackdrop: surface.terminalBackdrop
                    header: headerComponent
                    feedInterruptedOverlay: feedInterruptedComponent
                    onPresentSurface: surfaceId => surface.presentRequested(surfaceId)
                    onStartDaemonRequested: surface.startDaemonRequested()
                    onFileDropTargetedChanged: surface.store.isFileDropTargeted = fileDropTargeted
                }
            }
        }
    }
}
