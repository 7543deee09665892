import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.TerminalViewer
import Vorlix.Inbox

// The open thread: a header (back, the agent, its pane), the messages as
// cards and bubbles with a button for older ones and, when a decision was
// opened that lies before them, that decision on top; then the reply field.
// The list opens at the newest message, centres a decision jumped to, and
// keeps the reader's message in place when older ones are put in front;
// each of these landings holds while the rows settle to their real
// heights, until the user scrolls.
Item {
    id: detail
    required property InboxConversationStore conversation
    required property InboxDecisionsStore decisions
    property string reply: ""

    readonly property string paneText: MacPaneIdentity.displayText(conversation.openThreadPaneId, conversation.openThreadPaneLabel)


    // Where the list lands, and stays while its rows settle to their real
    // heights (rows are laid out as they come into view, so a first scroll
    // lands on estimates): the newest message, or one message centred or at
    // the top. The user's own scrolling ends it.
    property var landing: null

    function land() {
        if (!landing || !list.visible || list.count === 0)
            return
        // Settling takes a few passes; a landing that never holds gives up
        // rather than chase the layout.
        if (++landing.passes > 200) {
            landing = null
            return
        }
        if (landing.messageId === undefined) {
            if (!list.atYEnd)
                list.positionViewAtEnd()
            return
        }
        const row = conversation.messageList.rowOf(landing.messageId)
        if (row < 0)
            return
        const item = list.itemAtIndex(row)
        if (!item) {
            // Not made yet. Rows take their real heights only once made, so
            // an estimated jump to it can fall short: the list goes a page
            // at a time towards it, as a reader would scroll, until it is made.
            const lowest = list.originY
            const highest = Math.max(lowest, list.originY + list.contentHeight - list.height)
            const here = list.indexAt(list.width / 2, list.contentY + list.height / 2)
            const down = here < 0 ? !list.atYEnd : row > here
            const next = Math.max(lowest, Math.min(highest, list.contentY + (down ? list.height : -list.height)))
            if (Math.abs(next - list.contentY) >= 1)
                list.contentY = next
            else
                list.positionViewAtIndex(row, landing.mode)
            return
        }
        // Its place in the laid-out rows: centred, or at the top (also for a
        // row taller than the list), as near as the list's ends allow.
        const atTop = landing.mode === ListView.Beginning || item.height > list.height
        const lowest = list.originY
        const highest = Math.max(lowest, list.originY + list.contentHeight - list.height)
        const wanted = Math.max(lowest, Math.min(highest, atTop ? item.y : item.y - (list.height - item.height) / 2))
        if (Math.abs(list.contentY - wanted) >= 1)
            list.contentY = wanted
    }
    function landOn(messageId, mode) {
        landing = { messageId: messageId, mode: mode, passes: 0 }
        land()
    }
    // A pending jump to a loaded message of this thread, else the newest message.
    function scrollToStart() {
        if (decisions.hasPendingDecisionJump && decisions.pendingJumpSlug === conversation.openSlug) {
            const row = conversation.messageList.rowOf(decisions.pendingJumpMessageId)
            if (row >= 0) {
                landOn(decisions.pendingJumpMessageId, ListView.Center)
                decisions.consumeDecisionJump(decisions.pendingJumpSlug, decisions.pendingJumpMessageId)
                return
            }
        }
        if (list.count > 0) {
            landing = { end: true, passes: 0 }
            land()
        }
    }
    function jumpTo(messageId) {
        if (conversation.messageList.rowOf(messageId) >= 0)
            landOn(messageId, ListView.Center)
    }
    function sendReply() {
        conversation.sendReply(reply)
        reply = ""
    }

    objectName: "inboxThreadDetail"

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.bottomMargin: 10
            spacing: 8
            GlassButton {
                objectName: "inbox-thread-back"
                iconName: "chevron.left"
                Accessible.name: qsTr("macos.inbox_view.back")
                onClicked: detail.conversation.closeThread()
                PlainToolTip { visible: parent.hovered; text: qsTr("macos.inbox_view.back") }
            }
            Text {
                objectName: "inboxThreadTitle"
                text: OutsideName.shown(detail.conversation.openThreadTitle)
                textFormat: Text.PlainText
                font: FontScale.subtitle
                color: VovevTheme.textPrimary
                elide: Text.ElideRight
                Layout.maximumWidth: detail.width * 0.5
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                visible: detail.paneText !== ""
                Layout.fillWidth: true
                text: OutsideName.shown(detail.paneText)
                textFormat: Text.PlainText
                font: FontScale.caption
                color: VovevTheme.textMuted
                elide: Text.ElideRight
                maximumLineCount: 1
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                CopyPaneIdMenu {
                    anchors.fill: parent
                    paneId: detail.conversation.openThreadPaneId.trim() === "" ? "" : detail.conversation.openThreadPaneId
                }
            }
            Item { Layout.fillWidth: true }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ProgressSpinner {
                anchors.centerIn: parent
                visible: detail.conversation.messagesState.isBusy
                running: visible
                width: 24
                height: 24
            }
            Text {
                objectName: "inboxThreadState"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 40)
                visible: detail.conversation.messagesState.isEmpty || detail.conversation.messagesState.isFailed
                text: detail.conversation.messagesState.isFailed ? detail.conversation.messagesState.text
                    : qsTr("macos.inbox_view.no_messages_in_this_thread_yet")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font: FontScale.caption
                color: VovevTheme.textMuted
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            ListView {
                id: list
                objectName: "inboxMessageList"
                Accessible.role: Accessible.List
                Accessible.name: TextBounds.name(OutsideName.shown(detail.conversation.openThreadTitle))
                Accessible.description: AccessibleIdentifiers.describe(objectName)
                anchors.fill: parent
                visible: detail.conversation.messagesState.isLoaded
                clip: true
                spacing: 6
                model: detail.conversation.messageList
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {
                    policy: ScrollBar.AsNeeded
                    onPressedChanged: if (pressed) detail.landing = null
                }
                ThinScrollerProbe { }

                header: ColumnLayout {
                    width: list.width
                    spacing: 6
                    // The decision jumped to, when it lies before the loaded messages.
                    ColumnLayout {
                        objectName: "inbox-presented-decision"
                        visible: detail.decisions.presentedDecision.isValid && detail.decisions.presentedDecision.card.isValid
                        Layout.fillWidth: true
                        spacing: 4
                        Accessible.role: Accessible.Grouping
                        Accessible.name: earlier.text
                        Accessible.description: AccessibleIdentifiers.describe(objectName)
                        Text {
                            id: earlier
                            text: qsTr("macos.inbox_view.decision_earlier_in_thread").toUpperCase()
                            textFormat: Text.PlainText
                            font: FontScale.micro
                            color: VovevTheme.textMuted
                        }
                        Loader {
                            Layout.fillWidth: true
                            active: parent.visible
                            sourceComponent: ConversationCardView {
                                message: detail.decisions.presentedDecision
                                sourceName: detail.conversation.openThreadTitle
                                onChosen: key => detail.decisions.chooseDecisionOption(message.messageId, key)
                            }
                        }
                        GlassButton {
                            objectName: "inbox-page-back-to-decision"
                            kind: GlassButtonStyle.Quiet
                            compact: true
                            enabled: detail.conversation.hasOlderMessages && !detail.conversation.isLoadingOlder
                            text: qsTr("macos.inbox_view.page_back_to_decision")
                            onClicked: detail.decisions.requestPageBackToPresentedDecision()
                        }
                        GlassHairlineDivider {
                            Layout.fillWidth: true
                            Layout.topMargin: 4
                            Layout.bottomMargin: 4
                        }
                    }
                    GlassButton {
                        objectName: "inbox-load-older"
                        visible: detail.conversation.hasOlderMessages
                        kind: GlassButtonStyle.Quiet
                        compact: true
                        enabled: !detail.conversation.isLoadingOlder
                        text: qsTr("macos.inbox_view.load_older_messages")
                        onClicked: detail.conversation.requestOlderMessages()
                    }
                }

                delegate: Loader {
                    id: row
                    required property inboxMessage message
                    required property double messageId
                    objectName: "inbox-row-" + messageId
                    width: list.width
                    sourceComponent: message.card.isValid ? cardComponent : bubbleComponent

                    Component {
                        id: cardComponent
                        ConversationCardView {
                            width: row.width
                            message: row.message
                            sourceName: detail.conversation.openThreadTitle
                            onChosen: key => detail.decisions.chooseDecisionOption(row.messageId, key)
                        }
                    }
                    Component {
                        id: bubbleComponent
                        MessageBubble {
                            width: row.width
                            message: row.message
                            onJumpRequested: detail.jumpTo(row.message.jumpTargetId)
                            onShowAllRequested: detail.conversation.openMessageText(row.messageId)
                        }
                    }
                }

                property bool placed: false
                onVisibleChanged: if (visible && !placed) { placed = true; Qt.callLater(detail.scrollToStart) }
                onCountChanged: {
                    if (!visible)
                        return
                    if (detail.conversation.hasPagingAnchor) {
                        const anchor = detail.conversation.pagingAnchorId
                        detail.conversation.clearPagingAnchor()
                        if (detail.conversation.messageList.rowOf(anchor) >= 0) {
                            Qt.callLater(() => detail.landOn(anchor, ListView.Beginning))
                            return
                        }
                    }
                    // A message being looked at stays where it is.
                    if (detail.landing && detail.landing.messageId !== undefined)
                        Qt.callLater(detail.land)
                    else
                        Qt.callLater(detail.scrollToStart)
                }
                // Rows that come into view take their real heights: the landing holds.
                onContentHeightChanged: if (detail.landing) Qt.callLater(detail.land)
                onContentYChanged: if (detail.landing) Qt.callLater(detail.land)
                onHeightChanged: if (detail.landing) Qt.callLater(detail.land)
                onMovementStarted: detail.landing = null
                Component.onCompleted: if (visible) { placed = true; Qt.callLater(detail.scrollToStart) }
            }
            Connections {
                target: detail.decisions
                // A new jump; its consumption is no reason to move.
                function onPendingDecisionJumpChanged() {
                    if (list.visible && detail.decisions.hasPendingDecisionJump)
                        Qt.callLater(detail.scrollToStart)
                }
            }
            Connections {
                target: detail.conversation
                function onOpenSlugChanged() { detail.landing = null }
            }
        }

        GlassHairlineDivider {
            Layout.fillWidth: true
            Layout.topMargin: 10
            Layout.bottomMargin: 10
        }

        // The composer.
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                TextField {
                    id: field
                    objectName: "inbox-reply-field"
                    Layout.fillWidth: true
                    text: detail.reply
                    onTextChanged: detail.reply = text
                    placeholderText: qsTr("macos.inbox_view.reply_to_the_manager")
                    placeholderTextColor: VovevTheme.textMuted
                    font: FontScale.body
                    color: VovevTheme.textPrimary
                    leftPadding: 10
                    rightPadding: 10
                    topPadding: 8
                    bottomPadding: 8
                    background: VovevCard {}
                    Accessible.name: placeholderText
                    onAccepted: detail.sendReply()
                }
                GlassButton {
                    objectName: "inbox-reply-send"
                    kind: GlassButtonStyle.Prominent
                    enabled: !detail.conversation.isSendingReply && detail.reply.replace(/^[ \t]+|[ \t]+$/g, "") !== ""
                    iconName: detail.conversation.isSendingReply ? "ellipsis" : "arrow.up.circle.fill"
                    Accessible.name: qsTr("inbox.thread.send")
                    onClicked: detail.sendReply()
                }
            }
            Text {
                objectName: "inbox-message-open-error"
                Layout.fillWidth: true
                visible: !detail.conversation.messageOpenOutcome.isNone
                text: detail.conversation.messageOpenOutcome.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                font: FontScale.micro
                color: VovevTheme.systemOrangeText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                objectName: "inbox-reply-error"
                visible: !detail.conversation.replyOutcome.isNone
                text: detail.conversation.replyOutcome.text
                textFormat: Text.PlainText
                font: FontScale.micro
                color: VovevTheme.systemOrangeText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
