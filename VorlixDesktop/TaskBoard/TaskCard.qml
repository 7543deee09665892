import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.TerminalViewer
import Vorlix.TaskBoard

// One task on the board. A parent card (a task with a roll-up or children)
// shows its roll-up, how many children wait for review, its team and "Verify
// all" while the group waits for review. A childless card shows its status
// line and a footer with the agent's pane (a button that co-drives it in a
// native panel, or mirrors it from its menu, when the pane is this
// computer's), the "Reopened" badge, priority and team chips and "Verify" in
// Needs Review. Chips shrink to fit the column (never below 70 %). A click
// opens the task; a childless card can be dragged to the column next to it.
// On the local task file nothing can be moved or verified.
Item {
    id: card
    objectName: "taskCard-" + taskId

    required property int index
    required property string taskId
    required property string title
    required property string agentTeam
    required property string status
    required property string effectiveStatus
    required property bool isParent
    required property string rollupText
    required property int reviewCount
    required property bool highPriority
    required property string result
    required property string note
    required property string workingPane
    required property bool paneIsLocal
    required property var task
    required property string statusWordKey
    required property int statusTone
    required property bool offersVerify

    property MacTaskBoardStore store
    property BoardDragState dragState
    property bool readOnly: false
    property bool wallpaperActive: false
    property color cardFill: "transparent"
    property color reopenedTint: Qt.rgba(0.85, 0.34, 0.31, 1)
    property real columnWidth: width
    // How far the card has arrived in its column (0 to 1): it fades in and
    // slides in from the left, without moving its place in the list.
    property real arrival: 1
    signal openRequested(var task, bool paneIsLocal)

    readonly property string verifyLabel: isParent ? qsTr("taskboard.verify_all") : qsTr("taskboard.verify")
    readonly property string highLabel: qsTr("taskboard.chip.high")
    readonly property string reviewLabel: reviewCount > 0 ? LanguageManager.fill(qsTr("macos.board.to_review"), [reviewCount]) : ""
    readonly property var chipLabels: {
        const labels = []
        if (isParent)
            labels.push(rollupText)
        else if (highPriority)
            labels.push(highLabel)
        if (agentTeam !== "")
            labels.push(agentTeam)
        return labels
    }
    readonly property var plan: store ? store.footerPlan(columnWidth, chipLabels, isParent ? reviewLabel : "",
                                                         offersVerify ? verifyLabel : "")
                                      : ({ showsSecondary: true, scale: 1.0 })
    readonly property bool dragged: dragState !== null && !isParent && dragState.draggedTaskId === taskId
    readonly property bool draggable: !isParent && !readOnly && dragState !== null


    // A card that just slid under the pointer (the one verified left the
    // column) takes no press of the same double click.
    HeldPlace { id: place; item: card }

    StatusTint { id: tint; tone: card.statusTone }

    implicitHeight: body.implicitHeight + (isParent ? 24 : 16)
    opacity: (dragged ? 0.4 : 1) * arrival
    transform: Translate { x: (card.arrival - 1) * 24 }

    Accessible.role: Accessible.ListItem
    Accessible.name: title

    Rectangle {
        objectName: "cardBackground"
        anchors.fill: parent
        color: card.cardFill
        border.width: card.wallpaperActive ? 1.5 : 1
        border.color: card.wallpaperActive ? VovevTheme.hairlineOnWallpaper : VovevTheme.hairline
    }

    // Opens the card on a click; a childless card is also dragged from here.
    // A parent card opens only inside its padding.
    MouseArea {
        id: pointer
        objectName: "cardPointer"
        anchors.fill: card.isParent ? body : parent
        acceptedButtons: Qt.LeftButton
        preventStealing: card.draggable
        drag.target: card.draggable ? ghost : null
        drag.threshold: 6
        onClicked: card.openRequested(card.task, card.paneIsLocal)
        drag.onActiveChanged: {
            if (drag.active) {
                card.dragState.startDrag(card.taskId)
                ghost.lift(pointer.mouseX, pointer.mouseY)
            } else {
                ghost.land()
            }
        }
    }

    ColumnLayout {
        id: body
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: card.isParent ? 12 : 10
        anchors.rightMargin: card.isParent ? 12 : 10
        anchors.topMargin: card.isParent ? 12 : 8
        spacing: 4

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Rectangle {
                objectName: "statusDot"
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 4
                width: 8
                height: 8
                radius: 4
                color: tint.color
            }
            Text {
                objectName: "cardTitle"
                Layout.fillWidth: true
                text: OutsideName.shown(card.title)
                textFormat: Text.PlainText
                Accessible.name: text
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font: card.isParent ? FontScale.subtitle : FontScale.body
                color: VovevTheme.textPrimary
            }
        }

        // A childless card's status line.
        RowLayout {
            visible: !card.isParent
            Layout.fillWidth: true
            Layout.leftMargin: 18
            spacing: 6
            Text {
                objectName: "cardStatus"
                Layout.fillWidth: card.status === "needs_fix"
                text: card.status !== "needs_fix" ? qsTr(card.statusWordKey)
                    : card.note !== "" ? card.note : qsTr("macos.mac_board_view.needs_another_pass")
                textFormat: Text.PlainText
                Accessible.name: text
                maximumLineCount: 1
                elide: Text.ElideRight
                font: FontScale.footnote
                color: card.status === "needs_fix" ? VovevTheme.textMuted : tint.color
            }
            Text {
                objectName: "cardResult"
                visible: card.status !== "needs_fix" && card.result !== ""
                Layout.fillWidth: true
                text: "\u00B7 " + OutsideName.shown(card.result)
                textFormat: Text.PlainText
                Accessible.name: TextBounds.name(OutsideName.shown(card.result))
                maximumLineCount: 1
                elide: Text.ElideRight
                font: FontScale.footnote
                color: VovevTheme.textMuted
            }
            Item { Layout.fillWidth: true; visible: card.status !== "needs_fix" && card.result === "" }
        }

        // The footer.
        RowLayout {
            objectName: "cardFooter"
            Layout.fillWidth: true
            Layout.leftMargin: 18
            Layout.minimumHeight: 24
            spacing: card.isParent ? 4 : 6

            // The agent's pane: co-driven or mirrored only when it is this computer's.
            // Made only for a pane of this computer: most cards show none.
            Loader {
                active: !card.isParent && card.workingPane !== "" && card.paneIsLocal
                visible: active
                sourceComponent: AbstractButton {
                    id: terminalButton
                    objectName: "cardTerminal"
                    implicitWidth: 18
                    implicitHeight: 18
                    hoverEnabled: true
                    Accessible.role: Accessible.Button
                    Accessible.name: qsTr("macos.mac_board_view.attach_terminal_co_drive")
                    Accessible.onPressAction: clicked()
                    contentItem: SymbolIcon {
                        name: "terminal"
                        size: 11
                        font.weight: Font.DemiBold
                        color: VovevTheme.accent
                    }
                    background: Item {}
                    onClicked: TaskBoardPages.attachTerminal(card.workingPane, card.title)
                    LazyToolTip {
                        shown: terminalButton.hovered
                        text: qsTr("macos.mac_board_view.attach_terminal_type_directly_into_this_task_s")
                    }
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: terminalMenu.popup()
                    }
                    Keys.onMenuPressed: terminalMenu.popup()
                    LazyMenu {
                        id: terminalMenu
                        menu: VorlixMenu {
                            objectName: "cardTerminalMenu"
                            MenuItem {
                                objectName: "cardAttachTerminal"
                                text: qsTr("macos.mac_board_view.attach_terminal_co_drive")
                                Accessible.name: text
                                onTriggered: TaskBoardPages.attachTerminal(card.workingPane, card.title)
                            }
                            MenuItem {
                                objectName: "cardWatchMirror"
                                text: qsTr("macos.mac_board_view.watch_mirror_floating_panel")
                                Accessible.name: text
                                onTriggered: TaskBoardPages.mirrorTerminal(card.workingPane, card.title)
                            }
                        }
                    }
                }
            }
            Text {
                objectName: "cardPane"
                Layout.minimumWidth: implicitWidth
                visible: !card.isParent && card.workingPane !== ""
                text: OutsideName.shown(card.workingPane)
                textFormat: Text.PlainText
                Accessible.name: text
                maximumLineCount: 1
                font: FontScale.caption
                color: VovevTheme.textMuted
                CopyPaneIdMenu {
                    anchors.fill: parent
                    paneId: card.workingPane
                }
            }
            Rectangle {
                objectName: "cardReopened"
                Layout.minimumWidth: implicitWidth
                visible: !card.isParent && card.status === "needs_fix"
                implicitWidth: reopenedText.implicitWidth + 12
                implicitHeight: reopenedText.implicitHeight + 4
                radius: height / 2
                color: VovevColor.opacity(card.reopenedTint, 0.16)
                Accessible.role: Accessible.StaticText
                Accessible.name: reopenedText.text
                Text {
                    id: reopenedText
                    anchors.centerIn: parent
                    text: qsTr("macos.mac_board_view.reopened")
                    textFormat: Text.PlainText
                    font: FontScale.micro
                    color: card.reopenedTint
                }
            }
            BoardChip {
                objectName: "cardRollup"
                visible: card.isParent
                text: card.rollupText
                chipScale: card.plan.scale
            }
            Text {
                objectName: "cardReview"
                visible: card.isParent && card.reviewLabel !== "" && card.plan.showsSecondary
                text: card.reviewLabel
                textFormat: Text.PlainText
                Accessible.name: text
                maximumLineCount: 1
                font.pixelSize: 9
                font.bold: true
                color: VovevTheme.reconnecting
            }
            BoardChip {
                objectName: "cardPriority"
                Layout.minimumWidth: implicitWidth
                visible: !card.isParent && card.highPriority
                text: card.highLabel
                chipScale: card.plan.scale
            }
            BoardChip {
                objectName: "cardTeam"
                visible: card.agentTeam !== ""
                text: OutsideName.shown(card.agentTeam)
                chipScale: card.plan.scale
                // The one piece that gives way: a short team name stays whole,
                // a long one elides down to a few letters so the button keeps
                // its room.
                Layout.fillWidth: true
                Layout.maximumWidth: implicitWidth
                Layout.minimumWidth: implicitWidth <= 60 ? implicitWidth : 24
            }
            Item { Layout.fillWidth: true }
            // Made only where the card offers it.
            Loader {
                Layout.minimumWidth: implicitWidth
                active: card.offersVerify
                visible: active
                sourceComponent: GlassButton {
                    objectName: "cardVerify"
                    kind: GlassButtonStyle.Prominent
                    compact: true
                    iconName: "checkmark"
                    text: card.verifyLabel
                    onPressed: place.pressStarted()
                    onClicked: if (place.takePress()) card.store.verifyTask(card.taskId)
                }
            }
        }
    }

    // What is dragged: the task id as plain text. While dragged it is laid
    // over the window, a translucent copy of the card following the pointer.
    Item {
        id: ghost
        objectName: "cardGhost"
        // Laid over the window, it keeps the card's scheme, not the window's.
        VovevTheme.scheme: card.VovevTheme.dark ? VovevTheme.Dark : VovevTheme.Light
        opacity: 0.92
        width: card.width
        height: card.height
        visible: Drag.active
        Drag.keys: ["text/plain"]
        Drag.mimeData: ({ "text/plain": card.taskId })
        Drag.dragType: Drag.Internal
        Drag.supportedActions: Qt.MoveAction
        Drag.proposedAction: Qt.MoveAction

        function lift(pressX, pressY) {
            const overlay = card.Window.contentItem
            const origin = card.mapToItem(overlay, 0, 0)
            parent = overlay
            x = origin.x
            y = origin.y
            z = 10000
            Drag.hotSpot = Qt.point(pressX, pressY)
            Drag.active = true
        }
        function land() {
            if (Drag.active)
                Drag.drop()
            parent = card
            x = 0
            y = 0
        }

        Rectangle {
            objectName: "cardGhostFill"
            anchors.fill: parent
            color: VovevTheme.panel
            border.width: 1
            border.color: VovevTheme.accent
            Text {
                objectName: "cardGhostTitle"
                anchors.fill: parent
                anchors.margins: 10
                text: OutsideName.shown(card.title)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font: FontScale.body
                color: VovevTheme.textPrimary
            }
        }
    }
}
