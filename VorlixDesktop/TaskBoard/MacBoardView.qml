import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.Account
import Vorlix.UiKit
import Vorlix.Shell
import Vorlix.TaskBoard

// The agent teams' task board: a header with the account and the counts, a
// notice while only this computer's local task file is shown (read-only: no
// moves, verifies, send-backs or deletes then), the four columns, and a
// banner with the last action's failure. The page owns its store and loads it
// each time it comes on screen; a card opens the task's detail sheet.
Item {
    id: page
    objectName: "macBoardView"

    // The name shown as the board's account ("This computer" when signed out).
    property string accountName
    property bool isProofSession: false
    // A design preview: nothing loads.
    property bool isPreview: false
    // The relay refused the stored account token.
    signal sessionExpired()

    readonly property MacTaskBoardStore store: TaskBoardPages.createBoardStore(page)
    // The task whose detail sheet is open (a boardTask), or null.
    property var detailTask: null
    readonly property bool readOnly: store.isLocalOnly

    readonly property bool wallpaperActive: WallpaperEnvironment.active
    readonly property var wallpaperLuminance: WallpaperEnvironment.luminance
    readonly property real wallpaperTransparency: WallpaperPreferences.transparency
    // Over a wallpaper the dark look darkens the photo under its light texts;
    // the light look's page is already a light wash, so its cards keep the
    // plain look's light fill under their dark texts.
    readonly property bool scrimmed: wallpaperActive && VovevTheme.dark
    readonly property color cardFill: scrimmed ? Qt.rgba(0, 0, 0, scrimOpacity(0.55)) : VovevColor.opacity(VovevTheme.panel, 0.5)
    readonly property color columnIdleFill: scrimmed ? Qt.rgba(0, 0, 0, scrimOpacity(0.1)) : VovevColor.opacity(VovevTheme.panel, 0.5)
    readonly property color reopenedTint: Qt.rgba(0.85, 0.34, 0.31, 1)

    // Black over a wallpaper: `base` at the default transparency, never below
    // what keeps light text readable over the photo.
    function scrimOpacity(base) {
        const luminance = wallpaperLuminance
        if (luminance === undefined || luminance === null)
            return base
        const floor = Math.min(1, Math.max(0, WallpaperSurfaceTokens.islandScrimCrossover(luminance)
            + base - WallpaperSurfaceTokens.islandScrimCrossover(1.0)))
        return WallpaperSurfaceTokens.scaledTint(base, floor, wallpaperTransparency)
    }
    // A click on a card: an in-progress task whose agent works in one of this
    // computer's panes shows that pane in the Live Terminal; any other opens
    // its detail sheet.
    function openTask(task, paneIsLocal) {
        if (task.status === "in_progress" && task.workingPane !== "" && paneIsLocal) {
            TaskBoardPages.focusPane(task.workingPane)
            return
        }
        detailTask = task
    }

    Component.onCompleted: if (!isPreview) store.load()

    Connections {
        target: page.store
        function onAuthExpired() { page.sessionExpired() }
        // A sheet closes once its action and the reload after it have ended.
        function onActionFinished(taskId) {
            if (page.detailTask && page.detailTask.id === taskId)
                page.detailTask = null
        }
    }

    BoardDragState {
        id: boardDrag
        store: page.store
    }

    GlassWindowRoot {
        anchors.fill: parent
        wallpaperActive: page.wallpaperActive
        surface: "glass-window-root"

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 20
            spacing: 0

            // Header.
            RowLayout {
                Layout.fillWidth: true
                spacing: 12
                ColumnLayout {
                    spacing: 3
                    RowLayout {
                        spacing: 8
                        Text {
                            objectName: "boardTitle"
                            text: qsTr("macos.mac_board_view.board")
                            textFormat: Text.PlainText
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                            font: FontScale.title
                            color: VovevTheme.textPrimary
                        }
                        BoardChip {
                            objectName: "proofSessionChip"
                            visible: page.isProofSession
                            text: "daemon-token"
                        }
                    }
                    RowLayout {
                        spacing: 4
                        Text {
                            text: qsTr("macos.mac_board_view.account")
                            textFormat: Text.PlainText
                            Accessible.name: text
                            font: FontScale.caption
                            color: VovevTheme.textMuted
                        }
                        TextEdit {
                            objectName: "board-account-identity"
                            Accessible.description: AccessibleIdentifiers.describe(objectName)
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                            text: page.accountName
                            textFormat: TextEdit.PlainText
                            readOnly: true
                            selectByMouse: true
                            font: FontScale.captionSemibold
                            color: VovevTheme.textPrimary
                            selectionColor: VovevColor.opacity(VovevTheme.accent, 0.35)
                        }
                    }
                    RowLayout {
                        objectName: "boardSummary"
                        spacing: 10
                        Repeater {
                            model: [
                                { name: "boardCountTasks", value: page.store.topLevelCount, label: qsTr("taskboard.summary.tasks") },
                                { name: "boardCountInProgress", value: page.store.inProgressCount, label: qsTr("taskboard.summary.in_progress") },
                                { name: "boardCountVerified", value: page.store.verifiedCount, label: qsTr("taskboard.summary.verified") }
                            ]
                            delegate: Row {
                                required property var modelData
                                objectName: modelData.name
                                spacing: 3
                                Accessible.role: Accessible.StaticText
                                Accessible.name: modelData.value + " " + modelData.label
                                Text {
                                    text: modelData.value
                                    textFormat: Text.PlainText
                                    font.pixelSize: FontScale.caption.pixelSize
                                    font.family: FontScale.caption.family
                                    font.bold: true
                                    color: VovevTheme.textPrimary
                                }
                                Text {
                                    text: modelData.label
                                    textFormat: Text.PlainText
                                    font: FontScale.caption
                                    color: VovevTheme.textMuted
                                }
                            }
                        }
                    }
                    Text {
                        objectName: "boardTruncated"
                        visible: page.store.feedTruncated
                        Layout.fillWidth: true
                        text: qsTr("macos.mac_board_view.showing_the_100_most_important_tasks_older_history")
                        textFormat: Text.PlainText
                        Accessible.name: text
                        wrapMode: Text.Wrap
                        font: FontScale.caption
                        color: VovevTheme.textMuted
                    }
                }
                Item { Layout.fillWidth: true }
                GlassButton {
                    objectName: "boardRefresh"
                    Layout.alignment: Qt.AlignVCenter
                    kind: GlassButtonStyle.Quiet
                    iconName: "arrow.clockwise"
                    Accessible.name: qsTr("taskboard.refresh")
                    onClicked: page.store.load()
                }
            }

            GlassHairlineDivider {
                Layout.topMargin: 12
                Layout.bottomMargin: 12
            }

            // Only this computer's task file is shown, and it cannot be changed here.
            Item {
                objectName: "localOnlyNotice"
                visible: page.store.isLocalOnly
                Layout.fillWidth: true
                Layout.bottomMargin: 10
                implicitHeight: noticeRow.implicitHeight + 16
                VovevCard { anchors.fill: parent }
                RowLayout {
                    id: noticeRow
                    anchors.fill: parent
                    anchors.leftMargin: 10
                    anchors.rightMargin: 10
                    spacing: 8
                    SymbolIcon { name: "iphone.slash"; color: VovevTheme.textMuted }
                    Text {
                        objectName: "localOnlyNoticeText"
                        Layout.fillWidth: true
                        text: qsTr("macos.board.local_only_notice")
                        textFormat: Text.PlainText
                        Accessible.name: text
                        wrapMode: Text.Wrap
                        font: FontScale.caption
                        color: VovevTheme.textMuted
                    }
                    GlassButton {
                        objectName: "localOnlyPair"
                        kind: GlassButtonStyle.Quiet
                        text: qsTr("Pair")
                        onClicked: MainWindowRouter.show(Surface.PairQrAdmission)
                    }
                }
            }

            // The board area: the shared load rows (loading, the failure with its
            // remedy or a retry, the empty board) or the columns.
            Item {
                id: boardArea
                Layout.fillWidth: true
                Layout.fillHeight: true

                LoadStateView {
                    id: boardLoad
                    anchors.fill: parent
                    load: page.store.loadState
                    // Tasks read before stay on screen while the board reads again or fails.
                    listShown: !load.isIdle && page.store.taskCount > 0 && page.store.topLevelCount > 0
                    showsEmpty: page.store.topLevelCount === 0
                    loadingName: "boardLoading"
                    loadingText: qsTr("taskboard.loading")
                    emptyName: "emptyBoard"
                    emptyIcon: "square.grid.2x2"
                    emptyTitle: qsTr("No tasks yet")
                    emptyMessage: qsTr("Tasks assigned by your agents will appear here and move across the board as your crew picks them up.")
                    failedName: "boardLoadFailed"
                    failedTitle: qsTr("taskboard.load_failed_title")
                    retry: () => page.store.load()
                }

                // The columns share the width, never narrower than 220; below
                // that the row scrolls sideways.
                Flickable {
                    id: strip
                    objectName: "kanbanStrip"
                    visible: boardLoad.listShown
                    anchors.fill: parent
                    readonly property real columnWidth: page.store.kanbanColumnWidth(width)
                    readonly property bool needsScroll: !page.isPreview && page.store.kanbanNeedsScroll(width)
                    contentWidth: needsScroll ? row.implicitWidth : width
                    contentHeight: height
                    interactive: needsScroll
                    flickableDirection: Flickable.HorizontalFlick
                    boundsBehavior: Flickable.StopAtBounds
                    clip: true
                    ScrollBar.horizontal: ScrollBar { policy: strip.needsScroll ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff }

                    Row {
                        id: row
                        height: strip.height
                        spacing: 12
                        Repeater {
                            model: [
                                { column: 0, title: qsTr("taskboard.column.to_do"), symbol: "tray.full.fill", cards: page.store.toDoCards },
                                { column: 1, title: qsTr("taskboard.column.in_progress"), symbol: "hammer.fill", cards: page.store.inProgressCards },
                                { column: 2, title: qsTr("taskboard.column.needs_review"), symbol: "eye.fill", cards: page.store.needsReviewCards },
                                { column: 3, title: qsTr("taskboard.column.done"), symbol: "checkmark.seal.fill", cards: page.store.doneCards }
                            ]
                            delegate: KanbanColumn {
                                required property var modelData
                                store: page.store
                                dragState: boardDrag
                                readOnly: page.readOnly
                                wallpaperActive: page.wallpaperActive
                                idleFill: page.columnIdleFill
                                cardFill: page.cardFill
                                reopenedTint: page.reopenedTint
                                boardColumn: modelData.column
                                title: modelData.title
                                symbol: modelData.symbol
                                tint: modelData.column === 0 ? VovevTheme.textMuted
                                    : modelData.column === 2 ? VovevTheme.reconnecting : VovevTheme.accent
                                cards: modelData.cards
                                width: strip.columnWidth
                                height: row.height
                                onOpenRequested: (task, paneIsLocal) => page.openTask(task, paneIsLocal)
                            }
                        }
                    }
                }
            }

            // The last action's failure, or the warning of a failed refresh.
            Rectangle {
                objectName: "boardBanner"
                visible: !page.store.actionOutcome.isNone
                Layout.fillWidth: true
                Layout.topMargin: 10
                implicitHeight: bannerRow.implicitHeight + 20
                color: VovevColor.opacity(VovevTheme.accent, 0.12)
                RowLayout {
                    id: bannerRow
                    anchors.fill: parent
                    anchors.margins: 10
                    spacing: 8
                    SymbolIcon { name: "info.circle.fill"; color: VovevTheme.accent }
                    Text {
                        objectName: "boardBannerText"
                        Layout.fillWidth: true
                        text: page.store.actionOutcome.text
                        textFormat: Text.PlainText
                        Accessible.name: text
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        font: FontScale.caption
                        color: VovevTheme.textPrimary
                    }
                    GlassButton {
                        objectName: "boardBannerClose"
                        kind: GlassButtonStyle.Quiet
                        compact: true
                        iconName: "xmark"
                        Accessible.name: qsTr("taskboard.banner.close")
                        onClicked: page.store.clearActionOutcome()
                    }
                }
            }
        }

        VorlixModal {
            id: detailModal
            objectName: "taskDetailModal"
            item: page.detailTask
            dismissOnOutsideTap: true
            onDismissed: page.detailTask = null
            content: Component {
                TaskDetailSheet {
                    store: page.store
                    readOnly: page.readOnly
                    task: detailModal.item
                    onCloseRequested: page.detailTask = null
                }
            }
        }
    }
}
