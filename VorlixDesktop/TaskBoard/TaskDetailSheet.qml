import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Window
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.TaskBoard

// One task opened from the board: its title, team, status and priority, the
// worker's result, the last send-back note, its screenshots, when it was
// created and updated, and its timeline. While it waits for review the
// reviewer verifies it or sends it back with a note and screenshots; any
// task can be deleted after a confirmation. On the local task file the sheet
// only shows. The content scrolls above a footer that stays in view.
FocusScope {
    id: sheet
    objectName: "taskDetailSheet"

    required property MacTaskBoardStore store
    // The task shown (a boardTask).
    required property var task
    property bool readOnly: false
    signal closeRequested()

    property bool reopening: false
    property bool confirmingDelete: false
    readonly property string effectiveStatus: task ? task.effectiveStatus : ""
    readonly property real maximumHeight: Screen.desktopAvailableHeight > 0 ? Screen.desktopAvailableHeight * 0.82 : 738
    readonly property bool timelineShown: store.timeline.count > 0 && store.timeline.taskId === (task ? task.id : "")

    StatusTint { id: statusTint; tone: sheet.task ? sheet.task.statusTone : Tone.Muted }

    implicitWidth: 640
    // 640 wide where the window allows, never under 560 nor over 760.
    width: Math.max(560, Math.min(760, implicitWidth, Window.window ? Window.window.width - 120 : implicitWidth))
    implicitHeight: Math.min(maximumHeight, contentColumn.implicitHeight + footer.implicitHeight + 14 + 48)
    height: implicitHeight
    focus: true

    Component.onCompleted: if (task) store.showTimeline(task.id)
    onTaskChanged: if (task) store.showTimeline(task.id)

    // Opaque under the glass: the board does not show through the sheet.
    Rectangle {
        anchors.fill: parent
        color: VovevTheme.base
    }
    GlassWindowRoot {
        anchors.fill: parent
        surface: "glass-window-root"
    }
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: 1
        border.color: VovevTheme.hairline
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 14

        ScrollView {
            id: scroll
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true

            ColumnLayout {
                id: contentColumn
                width: scroll.availableWidth
                spacing: 14

                RowLayout {
                    Layout.fillWidth: true
                    TextEdit {
                        id: titleText
                        objectName: "sheetTitle"
                        Layout.fillWidth: true
                        Layout.maximumHeight: titleMetrics.height * 3 + 1
                        clip: true
                        text: sheet.task ? OutsideName.shown(sheet.task.title) : ""
                        textFormat: TextEdit.PlainText
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                        readOnly: true
                        selectByMouse: true
                        wrapMode: TextEdit.Wrap
                        font: FontScale.title
                        color: VovevTheme.textPrimary
                        selectionColor: VovevColor.opacity(VovevTheme.accent, 0.35)
                        FontMetrics { id: titleMetrics; font: FontScale.title }
                    }
                    GlassButton {
                        objectName: "sheetClose"
                        Layout.alignment: Qt.AlignTop
                        kind: GlassButtonStyle.Quiet
                        iconName: "xmark"
                        Accessible.name: qsTr("taskboard.sheet.close")
                        onClicked: sheet.closeRequested()
                    }
                }

                Flow {
                    objectName: "sheetChips"
                    Layout.fillWidth: true
                    spacing: 6
                    Repeater {
                        model: {
                            const chips = []
                            if (sheet.task && sheet.task.agentTeam !== "")
                                chips.push({ name: "sheetTeamChip", text: OutsideName.shown(sheet.task.agentTeam), color: VovevTheme.accent })
                            chips.push({ name: "sheetStatusChip", text: sheet.task ? qsTr(sheet.task.statusWordKey) : "",
                                         color: statusTint.color })
                            if (sheet.task && sheet.task.highPriority)
                                chips.push({ name: "sheetPriorityChip", text: qsTr("taskboard.chip.high"), color: VovevTheme.systemOrangeText })
                            return chips
                        }
                        // Each chip is its colour's tint over the scheme's
                        // base, so its text reads whatever the sheet's glass
                        // lets through of the wallpaper.
                        delegate: Rectangle {
                            required property var modelData
                            objectName: modelData.name
                            implicitWidth: chipText.implicitWidth + 12
                            implicitHeight: chipText.implicitHeight + 4
                            radius: height / 2
                            color: VovevTheme.base
                            Accessible.role: Accessible.StaticText
                            Accessible.name: chipText.text
                            Rectangle {
                                anchors.fill: parent
                                radius: parent.radius
                                color: VovevColor.opacity(modelData.color, 0.14)
                            }
                            Text {
                                id: chipText
                                anchors.centerIn: parent
                                text: modelData.text
                                textFormat: Text.PlainText
                                font: FontScale.micro
                                color: modelData.color
                            }
                        }
                    }
                }

                SheetSection {
                    objectName: "sheetResult"
                    visible: sheet.task !== null && sheet.task.result !== ""
                    caption: qsTr("taskboard.sheet.result")
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        Text {
                            Layout.alignment: Qt.AlignTop
                            text: "\u2713"
                            textFormat: Text.PlainText
                            Accessible.ignored: true
                            font: FontScale.caption
                            color: VovevTheme.accent
                        }
                        SelectableText {
                            objectName: "sheetResultText"
                            Layout.fillWidth: true
                            whole: sheet.task ? sheet.task.result : ""
                            font: FontScale.caption
                            color: VovevTheme.textMuted
                        }
                    }
                }

                SheetSection {
                    objectName: "sheetNote"
                    visible: sheet.task !== null && sheet.task.note !== ""
                    caption: qsTr("taskboard.sheet.reopen_note")
                    SelectableText {
                        objectName: "sheetNoteText"
                        Layout.fillWidth: true
                        whole: sheet.task && sheet.task.note !== "" ? LanguageManager.fill(qsTr("macos.board.quoted_note"), [sheet.task.note]) : ""
                        font: FontScale.caption
                        color: VovevTheme.statusWarn
                    }
                }

                SheetSection {
                    objectName: "sheetScreenshots"
                    visible: sheet.task !== null && sheet.task.images.length > 0
                    caption: qsTr("taskboard.sheet.screenshots")
                    ListView {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 52
                        orientation: ListView.Horizontal
                        spacing: 8
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        model: sheet.task ? sheet.task.images : []
                        delegate: AuthedTaskImage {
                            required property string modelData
                            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                            store: sheet.store
                            taskId: sheet.task ? sheet.task.id : ""
                            path: modelData
                        }
                    }
                }

                Text {
                    objectName: "sheetCreated"
                    visible: sheet.task !== null && sheet.task.createdText !== ""
                    text: sheet.task ? LanguageManager.fill(qsTr("macos.board.created_at"), [sheet.task.createdText]) : ""
                    textFormat: Text.PlainText
                    Accessible.name: text
                    font: FontScale.footnote
                    color: VovevTheme.textMuted
                }
                Text {
                    objectName: "sheetUpdated"
                    visible: sheet.task !== null && sheet.task.updatedText !== ""
                    Layout.topMargin: -10
                    text: sheet.task ? LanguageManager.fill(qsTr("macos.board.updated_at"), [sheet.task.updatedText]) : ""
                    textFormat: Text.PlainText
                    Accessible.name: text
                    font: FontScale.footnote
                    color: VovevTheme.textMuted
                }

                SheetSection {
                    objectName: "sheetThread"
                    visible: sheet.timelineShown
                    caption: qsTr("taskboard.sheet.thread")
                    MacDemandTimelineView {
                        Layout.fillWidth: true
                        lines: sheet.store.timeline
                    }
                }
            }
        }

        ColumnLayout {
            id: footer
            Layout.fillWidth: true
            spacing: 14
            visible: !sheet.readOnly

            RowLayout {
                objectName: "sheetActions"
                visible: sheet.effectiveStatus === "worker_done" && !sheet.reopening
                spacing: 10
                GlassButton {
                    objectName: "sheetVerify"
                    kind: GlassButtonStyle.Prominent
                    iconName: "checkmark.circle.fill"
                    text: qsTr("macos.mac_board_sheets.verify")
                    onClicked: sheet.store.verifyTask(sheet.task.id)
                }
                GlassButton {
                    objectName: "sheetReopen"
                    kind: GlassButtonStyle.Quiet
                    iconName: "ladybug.fill"
                    text: qsTr("macos.mac_board_sheets.reopen")
                    onClicked: sheet.reopening = true
                }
            }

            Loader {
                objectName: "sheetComposer"
                active: sheet.effectiveStatus === "worker_done" && sheet.reopening
                visible: active
                Layout.fillWidth: true
                sourceComponent: ReopenComposer {
                    store: sheet.store
                    taskId: sheet.task.id
                    onCancelled: sheet.reopening = false
                }
            }

            AbstractButton {
                id: deleteButton
                objectName: "sheetDelete"
                visible: !sheet.confirmingDelete
                hoverEnabled: true
                text: qsTr("macos.mac_board_sheets.delete_task")
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.onPressAction: clicked()
                contentItem: Row {
                    spacing: 5
                    opacity: deleteButton.pressed ? 0.6 : 1
                    SymbolIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "trash"
                        size: 12
                        color: VovevTheme.statusWarn
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: deleteButton.text
                        textFormat: Text.PlainText
                        font: FontScale.caption
                        color: VovevTheme.statusWarn
                    }
                }
                background: Item {}
                onClicked: sheet.confirmingDelete = true
            }

            RowLayout {
                objectName: "sheetDeleteConfirmation"
                visible: sheet.confirmingDelete
                Layout.fillWidth: true
                spacing: 8
                Text {
                    objectName: "sheetDeleteQuestion"
                    Layout.fillWidth: true
                    text: sheet.task && sheet.task.hasRollup ? qsTr("macos.board.delete_task_with_children")
                                                              : qsTr("macos.board.delete_task")
                    textFormat: Text.PlainText
                    Accessible.name: text
                    wrapMode: Text.Wrap
                    font: FontScale.caption
                    color: VovevTheme.textMuted
                }
                GlassButton {
                    id: confirmDelete
                    objectName: "sheetDeleteConfirm"
                    kind: GlassButtonStyle.Quiet
                    text: qsTr("macos.mac_board_sheets.delete")
                    contentItem: Text {
                        text: confirmDelete.text
                        textFormat: Text.PlainText
                        font: confirmDelete.font
                        color: VovevTheme.statusWarn
                    }
                    onClicked: sheet.store.deleteTask(sheet.task.id)
                }
                GlassButton {
                    objectName: "sheetDeleteCancel"
                    kind: GlassButtonStyle.Quiet
                    text: qsTr("macos.crew_control_view.cancel")
                    onClicked: sheet.confirmingDelete = false
                }
            }
        }
    }
}
