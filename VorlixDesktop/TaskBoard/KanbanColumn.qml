import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.TaskBoard

// One column of the board: its header with the number of cards, the cards
// (a parent card for a task with a roll-up or children, else a childless
// one), and a drop target that takes a card only from the column next to it.
// While a card hovers it, the column shows whether it would take it. Cards
// that arrive slide in.
Item {
    id: column
    objectName: "kanbanColumn-" + boardColumn

    required property MacTaskBoardStore store
    required property BoardDragState dragState
    // A BoardColumn raw value: 0 To Do, 1 In Progress, 2 Needs Review, 3 Done.
    required property int boardColumn
    required property string title
    required property string symbol
    required property color tint
    required property BoardCardListModel cards
    required property bool readOnly
    required property bool wallpaperActive
    required property color idleFill
    required property color cardFill
    required property color reopenedTint
    signal openRequested(var task, bool paneIsLocal)

    readonly property int highlight: dragState.hoveredColumn, dragState.sourceColumn, dragState.highlight(boardColumn)
    readonly property bool hovered: highlight !== BoardDragState.None


    Accessible.role: Accessible.List
    Accessible.name: title

    Rectangle {
        objectName: "columnFill"
        anchors.fill: parent
        color: column.highlight === BoardDragState.Adjacent ? VovevColor.opacity(VovevTheme.accent, 0.14)
            : column.highlight === BoardDragState.NotAdjacent ? VovevColor.opacity(VovevTheme.statusErr, 0.1)
            : column.idleFill
        border.width: column.hovered ? 2 : 1
        border.color: column.highlight === BoardDragState.Adjacent ? VovevTheme.accent
            : column.highlight === BoardDragState.NotAdjacent ? VovevTheme.statusErr : VovevTheme.hairline
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10

        Item {
            Layout.fillWidth: true
            implicitHeight: header.implicitHeight
            LaneTextSurface {
                anchors.fill: parent
                active: column.wallpaperActive
            }
            RowLayout {
                id: header
                anchors.fill: parent
                spacing: 6
                SymbolIcon { name: column.symbol; size: 12; color: column.tint }
                Text {
                    objectName: "columnTitle"
                    text: column.title
                    textFormat: Text.PlainText
                    Accessible.name: text
                    font: FontScale.sectionTitle
                    color: VovevTheme.textPrimary
                    elide: Text.ElideRight
                    Layout.fillWidth: false
                    Layout.maximumWidth: header.width - 60
                }
                Rectangle {
                    objectName: "columnCount"
                    implicitWidth: countText.implicitWidth + 12
                    implicitHeight: countText.implicitHeight + 2
                    radius: height / 2
                    color: column.tint
                    Accessible.role: Accessible.StaticText
                    Accessible.name: countText.text
                    Text {
                        id: countText
                        anchors.centerIn: parent
                        text: column.cards.count
                        textFormat: Text.PlainText
                        font: FontScale.micro
                        color: VovevColor.textOn(column.tint)
                    }
                }
                Item { Layout.fillWidth: true }
            }
        }

        // The cards stand one under the other by their real heights (a card
        // whose title wraps pushes the next one down); only the cards in
        // sight are made, however many the column holds.
        ListView {
            id: list
            objectName: "columnCards"
            visible: column.cards.count > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 8
            bottomMargin: 4
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            // Tab onto a card's button below the fold scrolls the column to it.
            readonly property FocusScrollFollower focusFollower: FocusScrollFollower { flickable: list }
            model: column.cards
            delegate: TaskCard {
                id: card
                width: list.width
                store: column.store
                dragState: column.dragState
                readOnly: column.readOnly
                wallpaperActive: column.wallpaperActive
                cardFill: column.cardFill
                reopenedTint: column.reopenedTint
                columnWidth: column.width
                onOpenRequested: (task, paneIsLocal) => column.openRequested(task, paneIsLocal)
                // A card that comes into the column (not one scrolled into
                // sight) glides in. The list itself places cards without a
                // transition: a card whose height settles while one runs
                // would leave the next overlapping it.
                ListView.onAdd: arriving.start()
                NumberAnimation {
                    id: arriving
                    target: card
                    property: "arrival"
                    from: 0
                    to: 1
                    duration: 260
                    easing.type: Easing.OutCubic
                }
            }
        }

        ColumnLayout {
            objectName: "emptyColumn"
            visible: column.cards.count === 0
            Layout.fillWidth: true
            Layout.topMargin: 24
            Layout.bottomMargin: 24
            spacing: 4
            Item {
                Layout.fillWidth: true
                implicitHeight: emptyStack.implicitHeight
                LaneTextSurface {
                    anchors.fill: parent
                    active: column.wallpaperActive
                }
                ColumnLayout {
                    id: emptyStack
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 4
                    SymbolIcon {
                        Layout.alignment: Qt.AlignHCenter
                        name: "wind"
                        size: 18
                        color: VovevTheme.textMuted
                    }
                    Text {
                        Layout.alignment: Qt.AlignHCenter
                        text: qsTr("macos.mac_board_view.nothing_here_yet")
                        textFormat: Text.PlainText
                        Accessible.name: text
                        font: FontScale.caption
                        color: VovevTheme.textMuted
                    }
                }
            }
        }

        Item { Layout.fillHeight: true; visible: column.cards.count === 0 }
    }

    DropArea {
        objectName: "columnDropArea"
        anchors.fill: parent
        keys: ["text/plain"]
        onEntered: column.dragState.setTargeted(column.boardColumn, true)
        onExited: column.dragState.setTargeted(column.boardColumn, false)
        onDropped: drop => {
            const taken = column.dragState.handleDrop(column.boardColumn)
            column.dragState.setTargeted(column.boardColumn, false)
            if (taken)
                drop.acceptProposedAction()
            else
                drop.accepted = false
        }
    }
}
