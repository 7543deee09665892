import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Shell
import Vorlix.Inbox
import Vorlix.Devices

// The Inbox surface: a header (unread count, open decisions, refresh) over
// one of four contents: the signed-out panel, the device-approval notice, the
// open thread, or the segment picker with agent threads, files or
// notifications. The page makes its own store on the relay of the moment,
// loads it and follows the relay's changes while it is shown.
GlassWindowRoot {
    id: page
    objectName: "inboxView"
    surface: "glass-window-root"

    readonly property InboxStore store: InboxPages.createStore(page)
    // The thread a deletion is being confirmed for.
    property string deletingSlug: ""
    property string deletingName: ""

    function askToDelete(slug, name) {
        deletingSlug = slug
        deletingName = name
        deleteConfirmation.present()
    }

    Component.onCompleted: {
        store.load()
        store.startLiveUpdates()
    }
    Component.onDestruction: if (store) store.stopLiveUpdates()

    // The kit's reading column (at most 860 wide), the page at its top-leading edge.
    PageReadingColumn {
        id: readingColumn
        anchors.fill: parent
        alignment: Qt.AlignTop | Qt.AlignLeft

        Item {
            height: readingColumn.height

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 20
                spacing: 0

                // ---- header --------------------------------------------------------
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    SymbolIcon {
                        Layout.alignment: Qt.AlignTop
                        Layout.topMargin: 2
                        name: "tray.full.fill"
                        size: 22
                        color: VovevTheme.accent
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        spacing: 3
                        RowLayout {
                            spacing: 8
                            Text {
                                objectName: "inboxTitle"
                                text: qsTr("macos.inbox_view.inbox")
                                textFormat: Text.PlainText
                                font: FontScale.title
                                color: VovevTheme.textPrimary
                                Accessible.role: Accessible.Heading
                                Accessible.name: text
                            }
                            InboxCountBadge {
                                objectName: "inbox-unread-badge"
                                readonly property int total: page.store.threads.unreadThreadCount + page.store.threads.unreadNotifCount
                                visible: page.store.threads.isAuthenticated && total >= 1
                                count: total
                                horizontalInset: 6
                                verticalInset: 2
                            }
                            AbstractButton {
                                id: decisionButton
                                objectName: "inbox-decision-count"
                                // Signed out, the lists of the last account are not shown.
                                visible: page.store.threads.isAuthenticated && page.store.decisions.openDecisionCount >= 1
                                enabled: page.store.decisions.openDecisionList.count > 0
                                hoverEnabled: true
                                implicitWidth: capsule.implicitWidth
                                implicitHeight: capsule.implicitHeight
                                Accessible.role: Accessible.Button
                                Accessible.name: capsule.text
                                Accessible.description: AccessibleIdentifiers.describe(objectName,
                                    qsTr("macos.inbox_view.decision_open_newest"))
                                Accessible.onPressAction: if (enabled) page.store.decisions.openDecisionAt(0)
                                onClicked: page.store.decisions.openDecisionAt(0)
                                contentItem: DecisionCountCapsule {
                                    id: capsule
                                    count: page.store.decisions.openDecisionCount
                                }
                                background: Item {}
                                PlainToolTip {
                                    visible: decisionButton.hovered
                                    text: qsTr("macos.inbox_view.decision_open_newest")
                                }
                            }
                        }
                        Text {
                            Layout.fillWidth: true
                            text: qsTr("macos.inbox_view.agent_messages_files_and_notifications_from_the_relay")
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: FontScale.footnote
                            color: VovevTheme.textMuted
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                    GlassButton {
                        id: refreshButton
                        objectName: "inbox-refresh"
                        Layout.alignment: Qt.AlignTop
                        visible: page.store.threads.isAuthenticated && !page.store.conversation.hasOpenThread
                        iconName: "arrow.clockwise"
                        Accessible.name: qsTr("macos.inbox_view.refresh")
                        onClicked: page.store.load()
                        PlainToolTip { visible: refreshButton.hovered; text: qsTr("macos.inbox_view.refresh") }
                    }
                }

                GlassHairlineDivider {
                    Layout.topMargin: 12
                    Layout.bottomMargin: 12
                }

                // A read mark or deletion the relay refused, undone.
                RowLayout {
                    objectName: "inboxActionOutcome"
                    visible: !page.store.actionOutcome.isNone
                    Layout.fillWidth: true
                    Layout.bottomMargin: 10
                    spacing: 8
                    StatusBanner {
                        Layout.fillWidth: true
                        tone: Tone.Error
                        message: page.store.actionOutcome.text
                    }
                    GlassButton {
                        kind: GlassButtonStyle.Quiet
                        compact: true
                        text: qsTr("inbox.action_error.dismiss")
                        onClicked: page.store.clearActionOutcome()
                    }
                }

                Loader {
                    id: content
                    objectName: "inboxContent"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    sourceComponent: page.store.content === InboxStore.SignedOut ? signedOutComponent
                        : page.store.content === InboxStore.DeviceApproval ? approvalComponent
                        : page.store.content === InboxStore.Thread ? threadComponent : segmentsComponent
                }
            }
        }
    }

    WindowAlert {
        id: deleteConfirmation
        title: qsTr("inbox.delete.title")
        message: LanguageManager.fill(qsTr("inbox.delete.message"), [page.deletingName])
        buttons: [qsTr("inbox.delete.confirm"), qsTr("inbox.delete.cancel")]
        onCompleted: response => {
            if (response === 0 && page.deletingSlug !== "")
                page.store.threads.deleteThread(page.deletingSlug)
            page.deletingSlug = ""
        }
    }

    // ---- signed out ------------------------------------------------------------
    Component {
        id: signedOutComponent
        SurfaceEmptyState {
            readonly property int panel: page.store.panel
            objectName: "inboxSignedOut"
            icon: panel === InboxStore.SessionExpired ? "clock.badge.exclamationmark"
                : panel === InboxStore.Pair ? "iphone.slash" : "person.crop.circle.badge.exclamationmark"
            title: panel === InboxStore.SessionExpired ? qsTr("inbox.panel.session_expired_title")
                : panel === InboxStore.Pair ? qsTr("inbox.panel.pair_title") : qsTr("inbox.panel.sign_in_title")
            message: panel === InboxStore.SessionExpired ? qsTr("inbox.panel.session_expired_message")
                : panel === InboxStore.Pair ? qsTr("inbox.panel.pair_message") : qsTr("inbox.panel.sign_in_message")
            actionTitle: panel === InboxStore.Pair ? qsTr("inbox.panel.pair") : qsTr("inbox.panel.sign_in")
            action: function() { MainWindowRouter.show(panel === InboxStore.Pair ? Surface.PairQrAdmission : Surface.SignIn) }
        }
    }

    // ---- this device waits for approval ---------------------------------------
    Component {
        id: approvalComponent
        ColumnLayout {
            objectName: "inboxDeviceApproval"
            spacing: 12
            CrossDeviceApprovalHint {
                Layout.fillWidth: true
                denied: page.store.threads.deviceApprovalDenied
            }
            SurfaceEmptyState {
                Layout.fillWidth: true
                Layout.fillHeight: true
                icon: "tray"
                title: qsTr("inbox.panel.approval_title")
                message: qsTr("inbox.panel.approval_message")
            }
        }
    }

    // ---- the open thread ------------------------------------------------------
    Component {
        id: threadComponent
        ThreadDetailView { conversation: page.store.conversation; decisions: page.store.decisions }
    }

    // ---- segments -------------------------------------------------------------
    Component {
        id: segmentsComponent
        ColumnLayout {
            spacing: 0
            RowLayout {
                objectName: "inboxSegmentPicker"
                Layout.fillWidth: true
                Layout.bottomMargin: 12
                spacing: 8
                InboxSegmentChip {
                    objectName: "inbox-segment-messages"
                    text: qsTr("inbox.segment.messages")
                    symbol: "bubble.left.and.bubble.right.fill"
                    selected: page.store.segment === InboxStore.Messages
                    unreadCount: page.store.threads.unreadThreadCount
                    onClicked: page.store.segment = InboxStore.Messages
                }
                InboxSegmentChip {
                    objectName: "inbox-segment-files"
                    text: qsTr("inbox.segment.files")
                    symbol: "doc.fill"
                    selected: page.store.segment === InboxStore.Files
                    unreadCount: page.store.threads.unreadFileCount
                    onClicked: page.store.segment = InboxStore.Files
                }
                InboxSegmentChip {
                    objectName: "inbox-segment-notifications"
                    text: qsTr("inbox.segment.notifications")
                    symbol: "bell.fill"
                    selected: page.store.segment === InboxStore.Notifications
                    unreadCount: page.store.threads.unreadNotifCount
                    onClicked: page.store.segment = InboxStore.Notifications
                }
                Item { Layout.fillWidth: true }
                GlassButton {
                    objectName: "inbox-mark-all-read"
                    visible: page.store.segment === InboxStore.Notifications && page.store.threads.hasNonFileNotifications
                    kind: GlassButtonStyle.Quiet
                    text: qsTr("macos.inbox_view.mark_all_read")
                    onClicked: page.store.threads.markAllNotificationsRead()
                }
            }
            Loader {
                Layout.fillWidth: true
                Layout.fillHeight: true
                sourceComponent: page.store.segment === InboxStore.Files ? filesComponent
                    : page.store.segment === InboxStore.Notifications ? notificationsComponent : messagesComponent
            }
        }
    }

    // What a list shows for its load state: loading, a failure, empty, or the list.
    component ListState: Item {
        id: state
        // The store's state as handed over (a typed copy would keep still when
        // the store announces it again on a language switch).
        property var loadState
        // Whether the list has rows, and whether rows are shown whatever the state.
        property bool hasRows: false
        property bool rowsWin: false
        property string emptyIcon
        property string emptyTitle
        property string emptyMessage
        property Component list
        readonly property bool showsList: hasRows && (rowsWin || loadState.isLoaded)

        LoadStateView {
            anchors.fill: parent
            load: state.loadState
            listShown: state.showsList
            // A list read with rows that are not shown yet reads as empty.
            showsEmpty: state.loadState.isEmpty || state.loadState.isLoaded
            loadingName: "inboxLoading"
            loadingText: qsTr("macos.inbox_view.loading")
            failedName: "inboxLoadFailed"
            failedTitle: qsTr("inbox.panel.couldnt_load")
            emptyName: "inboxEmpty"
            emptyIcon: state.emptyIcon
            emptyTitle: state.emptyTitle
            emptyMessage: state.emptyMessage
        }
        Loader {
            anchors.fill: parent
            active: state.showsList
            sourceComponent: state.list
        }
    }

    Component {
        id: messagesComponent
        ListState {
            loadState: page.store.threads.threadsState
            hasRows: page.store.threads.threadList.count > 0
            // Threads on screen stay while the list is read again (live changes).
            rowsWin: true
            emptyIcon: "tray"
            emptyTitle: qsTr("inbox.panel.no_messages")
            emptyMessage: qsTr("inbox.panel.no_messages_message")
            list: ListView {
                id: threadList
                objectName: "inboxThreadList"
                clip: true
                spacing: 6
                boundsBehavior: Flickable.StopAtBounds
                model: page.store.threads.threadList
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                ThinScrollerProbe { }
                FocusScrollFollower { flickable: threadList }
                Accessible.role: Accessible.List
                Accessible.name: qsTr("inbox.segment.messages")
                header: Item {
                    width: threadList.width
                    height: strip.visible ? strip.implicitHeight + 10 : 0
                    InboxDecisionsStrip {
                        id: strip
                        width: parent.width
                        visible: page.store.decisions.openDecisionList.count > 0
                        count: page.store.decisions.openDecisionCount
                        decisions: page.store.decisions.openDecisionList
                        onSelected: index => page.store.decisions.openDecisionAt(index)
                    }
                }
                delegate: ThreadRow {
                    width: threadList.width
                    onOpenRequested: page.store.conversation.openThread(slug)
                    onReadRequested: page.store.conversation.markThreadRead(slug)
                    onDeleteRequested: page.askToDelete(slug, agentDisplay)
                }
            }
        }
    }

    Component {
        id: notificationsComponent
        ListState {
            loadState: page.store.threads.notificationsState
            hasRows: page.store.threads.notificationList.count > 0
            rowsWin: true
            emptyIcon: "bell"
            emptyTitle: qsTr("inbox.panel.no_notifications")
            emptyMessage: qsTr("inbox.panel.no_notifications_message")
            list: ListView {
                id: notificationList
                objectName: "inboxNotificationList"
                clip: true
                spacing: 6
                boundsBehavior: Flickable.StopAtBounds
                model: page.store.threads.notificationList
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                ThinScrollerProbe { }
                FocusScrollFollower { flickable: notificationList }
                Accessible.role: Accessible.List
                Accessible.name: qsTr("inbox.segment.notifications")
                delegate: NotifRow {
                    width: notificationList.width
                    onReadRequested: page.store.threads.markNotificationRead(notificationId)
                }
            }
        }
    }

    Component {
        id: filesComponent
        ColumnLayout {
            spacing: 6
            Text {
                objectName: "inboxFileOpenError"
                visible: !page.store.threads.fileOpenOutcome.isNone
                Layout.fillWidth: true
                Layout.leftMargin: 10
                Layout.rightMargin: 10
                text: page.store.threads.fileOpenOutcome.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: FontScale.micro
                color: VovevTheme.systemOrangeText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            ListState {
                Layout.fillWidth: true
                Layout.fillHeight: true
                loadState: page.store.threads.notificationsState
                hasRows: page.store.threads.fileList.count > 0
                rowsWin: true
                emptyIcon: "doc"
                emptyTitle: qsTr("inbox.panel.no_files")
                emptyMessage: qsTr("inbox.panel.no_files_message")
                list: ListView {
                    id: fileList
                    objectName: "inboxFileList"
                    clip: true
                    spacing: 6
                    boundsBehavior: Flickable.StopAtBounds
                    model: page.store.threads.fileList
                    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                    ThinScrollerProbe { }
                    FocusScrollFollower { flickable: fileList }
                    Accessible.role: Accessible.List
                    Accessible.name: qsTr("inbox.segment.files")
                    delegate: FileRow {
                        width: fileList.width
                        isOpening: page.store.threads.openingFileId === notificationId
                        onOpenRequested: page.store.threads.openFileById(notificationId)
                    }
                }
            }
        }
    }
}
