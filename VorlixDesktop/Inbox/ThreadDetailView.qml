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
// keeps the reader's message in place when older ones are put in front.
Item {
    id: detail
    required property InboxStore store
    property string reply: ""

    readonly property string paneText: MacPaneIdentity.displayText(store.openThreadPaneId, store.openThreadPaneLabel)

    function t(key) { return LanguageManager.language, LanguageManager.L(key) }

    // A pending jump to a loaded message of this thread, else the newest message.
    function scrollToStart() {
        if (store.hasPendingDecisionJump && store.pendingJumpSlug === store.openSlug) {
            const row = store.messageList.rowOf(store.pendingJumpMessageId)
            if (row >= 0) {
                list.positionViewAtIndex(row, ListView.Center)
                store.consumeDecisionJump(store.pendingJumpSlug, store.pendingJumpMessageId)
                return
            }
        }
        if (list.count > 0)
            list.positionViewAtEnd()
    }
    function jumpTo(messageId) {
        const row = store.messageList.rowOf(messageId)
        if (row >= 0)
            list.positionViewAtIndex(row, ListView.Center)
    }
    function sendReply() {
        store.sendReply(reply)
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
                Accessible.name: detail.t("macos.inbox_view.back")
                onClicked: detail.store.closeThread()
                PlainToolTip { visible: parent.hovered; text: detail.t("macos.inbox_view.back") }
            }
            Text {
                objectName: "inboxThreadTitle"
                text: detail.store.openThreadTitle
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
                text: detail.paneText
                textFormat: Text.PlainText
                font: FontScale.caption
                color: VovevTheme.textMuted
                elide: Text.ElideRight
                maximumLineCount: 1
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                CopyPaneIdMenu {
                    anchors.fill: parent
                    paneId: detail.store.openThreadPaneId.trim() === "" ? "" : detail.store.openThreadPaneId
                }
            }
            Item { Layout.fillWidth: true }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ProgressSpinner {
                anchors.centerIn: parent
                visible: detail.store.messagesState.isBusy
                running: visible
                width: 24
                height: 24
            }
            Text {
                objectName: "inboxThreadState"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 40)
                visible: detail.store.messagesState.isEmpty || detail.store.messagesState.isFailed
                text: detail.store.messagesState.isFailed ? detail.store.messagesState.message
                    : detail.t("macos.inbox_view.no_messages_in_this_thread_yet")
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
                anchors.fill: parent
                visible: detail.store.messagesState.isLoaded
                clip: true
                spacing: 6
                model: detail.store.messageList
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                ThinScrollerProbe { }

                header: ColumnLayout {
                    width: list.width
                    spacing: 6
                    // The decision jumped to, when it lies before the loaded messages.
                    ColumnLayout {
                        objectName: "inbox-presented-decision"
                        visible: detail.store.presentedDecision.isValid && detail.store.presentedDecision.card.isValid
                        Layout.fillWidth: true
                        spacing: 4
                        Accessible.role: Accessible.Grouping
                        Accessible.name: earlier.text
                        Accessible.description: AccessibleIdentifiers.describe(objectName)
                        Text {
                            id: earlier
                            text: detail.t("macos.inbox_view.decision_earlier_in_thread").toUpperCase()
                            textFormat: Text.PlainText
                            font: FontScale.micro
                            color: VovevTheme.textMuted
                        }
                        Loader {
                            Layout.fillWidth: true
                            active: parent.visible
                            sourceComponent: ConversationCardView {
                                message: detail.store.presentedDecision
                                sourceName: detail.store.openThreadTitle
                                onChosen: key => detail.store.chooseDecisionOption(message.messageId, key)
                            }
                        }
                        GlassButton {
                            objectName: "inbox-page-back-to-decision"
                            kind: GlassButtonStyle.Quiet
                            compact: true
                            enabled: detail.store.hasOlderMessages && !detail.store.isLoadingOlder
                            text: detail.t("macos.inbox_view.page_back_to_decision")
                            onClicked: detail.store.requestPageBackToPresentedDecision()
                        }
                        GlassHairlineDivider {
                            Layout.fillWidth: true
                            Layout.topMargin: 4
                            Layout.bottomMargin: 4
                        }
                    }
                    GlassButton {
                        objectName: "inbox-load-older"
                        visible: detail.store.hasOlderMessages
                        kind: GlassButtonStyle.Quiet
                        compact: true
                        enabled: !detail.store.isLoadingOlder
                        text: detail.t("macos.inbox_view.load_older_messages")
                        onClicked: detail.store.requestOlderMessages()
                    }
                }

                delegate: Loader {
                    id: row
                    required property inboxMessage message
                    required property double messageId
                    width: list.width
                    sourceComponent: message.card.isValid ? cardComponent : bubbleComponent

                    Component {
                        id: cardComponent
                        ConversationCardView {
                            width: row.width
                            message: row.message
                            sourceName: detail.store.openThreadTitle
                            onChosen: key => detail.store.chooseDecisionOption(row.messageId, key)
                        }
                    }
                    Component {
                        id: bubbleComponent
                        MessageBubble {
                            width: row.width
                            message: row.message
                            onJumpRequested: detail.jumpTo(row.message.jumpTargetId)
                        }
                    }
                }

                property bool placed: false
                onVisibleChanged: if (visible && !placed) { placed = true; Qt.callLater(detail.scrollToStart) }
                onCountChanged: {
                    if (!visible)
                        return
                    if (detail.store.hasPagingAnchor) {
                        const row = detail.store.messageList.rowOf(detail.store.pagingAnchorId)
                        detail.store.clearPagingAnchor()
                        if (row >= 0) {
                            Qt.callLater(() => list.positionViewAtIndex(row, ListView.Beginning))
                            return
                        }
                    }
                    Qt.callLater(detail.scrollToStart)
                }
                Component.onCompleted: if (visible) { placed = true; Qt.callLater(detail.scrollToStart) }
            }
            Connections {
                target: detail.store
                function onPendingDecisionJumpChanged() { if (list.visible) Qt.callLater(detail.scrollToStart) }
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
                    placeholderText: detail.t("macos.inbox_view.reply_to_the_manager")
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
                    enabled: !detail.store.isSendingReply && detail.reply.replace(/^[ \t]+|[ \t]+$/g, "") !== ""
                    iconName: detail.store.isSendingReply ? "ellipsis" : "arrow.up.circle.fill"
                    Accessible.name: detail.t("inbox.thread.send")
                    onClicked: detail.sendReply()
                }
            }
            Text {
                objectName: "inbox-reply-error"
                visible: detail.store.replyError !== ""
                text: detail.store.replyError
                textFormat: Text.PlainText
                font: FontScale.micro
                color: VovevTheme.systemOrange
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
