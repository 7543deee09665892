import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.Account
import Vorlix.UiKit
import Vorlix.Shell
import Vorlix.Devices

// The Devices surface: where this computer approves the devices that try to
// sign in to the account, hands out a pairing code for another computer, and
// revokes approved devices. Everything it shows is the app-wide device
// approval store's; every button calls one of its operations. Showing the
// page loads the approved devices; the store polls the waiting ones itself.
GlassWindowRoot {
    id: page
    objectName: "deviceApprovalView"
    surface: "glass-window-root"

    readonly property loadState pendingState: DeviceApprovalStore.approvals.pendingState
    readonly property loadState devicesState: DeviceApprovalStore.devices.devicesState
    readonly property int pairCodeState: DeviceApprovalStore.pairing.pairCodeState

    Component.onCompleted: DeviceApprovalStore.devices.refreshDevices()

    // A notification opened the page on a request: bring its card into view.
    function revealFocusedCard() {
        const row = DeviceApprovalStore.approvals.pending.indexOf(DeviceApprovalStore.approvals.focusedRequestId)
        if (row < 0)
            return
        pendingCards.positionViewAtIndex(row, ListView.Contain)
        const card = pendingCards.itemAtIndex(row)
        if (!card)
            return
        const y = card.mapToItem(scroller.contentItem, 0, 0).y - 24
        scroller.contentY = Math.max(0, Math.min(y, scroller.contentHeight - scroller.height))
    }
    // However many rows a list holds, it is at most two windows high and
    // scrolls within; only the rows in sight are made. The lists a user
    // usually has fit, and the page alone scrolls.
    readonly property real listHeight: Math.max(480, 2 * scroller.height)
    Connections {
        target: DeviceApprovalStore.approvals
        function onFocusedRequestChanged() { Qt.callLater(page.revealFocusedCard) }
    }

    Flickable {
        id: scroller
        objectName: "devicesScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: reading.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        PageReadingColumn {
            id: reading
            width: scroller.width
            alignment: Qt.AlignTop | Qt.AlignLeft

            Item {
                implicitHeight: column.implicitHeight + 48

                ColumnLayout {
                    id: column
                    x: 24
                    y: 24
                    width: Math.max(0, parent.width - 48)
                    spacing: 0

                    // ---- header ------------------------------------------------
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 12
                        SymbolIcon {
                            Layout.alignment: Qt.AlignTop
                            Layout.topMargin: 4
                            name: "checkmark.shield"
                            size: FontScale.iconHeader.pixelSize
                            color: VovevTheme.accent
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 4
                            Text {
                                objectName: "devicesTitle"
                                text: qsTr("macos.device_approval_view.devices")
                                textFormat: Text.PlainText
                                Accessible.role: Accessible.Heading
                                Accessible.name: text
                                font: FontScale.title
                                color: VovevTheme.textPrimary
                            }
                            Text {
                                Layout.fillWidth: true
                                text: qsTr("macos.device_approval_view.this_mac_approves_every_new_device_that_tries")
                                textFormat: Text.PlainText
                                Accessible.name: text
                                wrapMode: Text.Wrap
                                font: FontScale.paragraph
                                color: VovevTheme.textMuted
                            }
                        }
                    }
                    GlassHairlineDivider { Layout.topMargin: 12; Layout.bottomMargin: 12 }

                    // ---- waiting for a decision ------------------------------
                    ColumnLayout {
                        objectName: "pendingSection"
                        Layout.fillWidth: true
                        spacing: 8
                        RowLayout {
                            Layout.fillWidth: true
                            SectionHeading { text: qsTr("macos.device_approval_view.waiting_for_your_decision") }
                            Item { Layout.fillWidth: true }
                            Rectangle {
                                objectName: "pendingCountBadge"
                                visible: DeviceApprovalStore.approvals.waitingCount > 0
                                implicitWidth: countText.implicitWidth + 14
                                implicitHeight: countText.implicitHeight + 4
                                radius: height / 2
                                color: VovevTheme.statusWarn
                                Accessible.role: Accessible.StaticText
                                Accessible.name: LanguageManager.fill(qsTr("macos.device_approval_view.waiting_count"), [DeviceApprovalStore.approvals.waitingCount])
                                Text {
                                    id: countText
                                    anchors.centerIn: parent
                                    text: DeviceApprovalStore.approvals.waitingCount
                                    textFormat: Text.PlainText
                                    Accessible.ignored: true
                                    font: FontScale.captionSemibold
                                    color: VovevTheme.dark ? VovevTheme.base : "white"
                                }
                            }
                        }
                        readonly property bool listed: page.pendingState.isLoaded || page.pendingState.isLoading
                        LoadStateView {
                            Layout.fillWidth: true
                            compact: true
                            load: DeviceApprovalStore.approvals.pendingState
                            listShown: parent.listed && DeviceApprovalStore.approvals.pending.count > 0
                            showsEmpty: parent.listed
                            loadingName: "pendingChecking"
                            loadingText: qsTr("macos.device_approval_view.checking_for_requests")
                            loadingMessage: qsTr("macos.device_approval_view.checking_for_requests_message")
                            unavailableName: "pendingNotPaired"
                            unavailableIcon: "desktopcomputer"
                            unavailableTitle: qsTr("macos.device_approval_view.not_paired_title")
                            unavailableMessage: qsTr("macos.device_approval_view.not_paired_message")
                            unavailableActionTitle: qsTr("macos.device_approval_view.open_setup")
                            unavailableActionName: "devices-open-setup"
                            unavailableAction: () => MainWindowRouter.show(Surface.SetupStatus)
                            failedName: "pendingFailed"
                            failedIcon: DeviceApprovalStore.failureIcon(failure.code)
                            failedTone: Tone.Warn
                            failedTitle: qsTr("macos.device_approval_view.cant_check_for_requests")
                            unexplainedMessage: qsTr("macos.device_approval_view.couldnt_refresh")
                            retry: () => DeviceApprovalStore.approvals.refreshPending()
                            emptyName: "pendingNothingWaiting"
                            emptyIcon: "checkmark.circle.fill"
                            emptyTone: Tone.Ok
                            emptyTitle: qsTr("macos.device_approval_view.nothing_waiting")
                            emptyMessage: qsTr("macos.device_approval_view.all_caught_up")
                        }
                        BoundedListView {
                            id: pendingCards
                            objectName: "pendingList"
                            maximumHeight: page.listHeight
                            visible: count > 0
                            spacing: 8
                            model: parent.listed ? DeviceApprovalStore.approvals.pending : null
                            delegate: PendingRequestCard {
                                width: pendingCards.width
                                onApproveRequested: DeviceApprovalStore.approvals.approve(requestId)
                                onDenyRequested: DeviceApprovalStore.approvals.deny(requestId)
                            }
                        }
                    }
                    GlassHairlineDivider { Layout.topMargin: 16; Layout.bottomMargin: 16 }

                    // ---- another computer --------------------------------------
                    // A scope, so the keyboard stays here when the state that had it
                    // goes, and moves on to the control of the state that replaces it.
                    FocusScope {
                        id: pairingScope
                        Layout.fillWidth: true
                        implicitHeight: pairingSection.implicitHeight
                        readonly property int pairState: page.pairCodeState
                        onPairStateChanged: Qt.callLater(handOn)
                        function handOn() { KeyboardFocus.handOn(pairingScope) }
                        ColumnLayout {
                            id: pairingSection
                            objectName: "addAnotherComputerSection"
                            width: parent.width
                            spacing: 8
                            SectionHeading { text: qsTr("macos.device_approval_view.add_another_mac") }
                            SurfaceEmptyState {
                                objectName: "pairCodeIdle"
                                Layout.fillWidth: true
                                compact: true
                                visible: page.pairCodeState === DeviceLoad.PairCodeKind.Idle
                                icon: "plus.rectangle.on.rectangle"
                                title: qsTr("macos.device_approval_view.add_another_mac_title")
                                message: qsTr("macos.device_approval_view.add_another_mac_message")
                                actionTitle: qsTr("macos.device_approval_view.get_pairing_code")
                                actionName: "devices-get-pairing-code"
                                action: () => DeviceApprovalStore.pairing.requestPairCode()
                            }
                            LoadStateView {
                                Layout.fillWidth: true
                                compact: true
                                load: DeviceApprovalStore.pairing.pairCodeLoad
                                loadingName: "pairCodeLoading"
                                loadingText: qsTr("macos.device_approval_view.getting_pairing_code")
                                failedName: "pairCodeFailed"
                                failedIcon: DeviceApprovalStore.failureIcon(failure.code)
                                failedTone: Tone.Warn
                                failedTitle: qsTr("macos.device_approval_view.pairing_code_failed")
                                unexplainedMessage: qsTr("macos.device_approval_view.couldnt_refresh")
                                retry: () => DeviceApprovalStore.pairing.requestPairCode()
                            }
                            Item {
                                objectName: "pairCodePanel"
                                Layout.fillWidth: true
                                visible: page.pairCodeState === DeviceLoad.PairCodeKind.Ready
                                implicitHeight: codeColumn.implicitHeight + 32
                                VovevCard { anchors.fill: parent }
                                ColumnLayout {
                                    id: codeColumn
                                    anchors.fill: parent
                                    anchors.margins: 16
                                    spacing: 8
                                    TextEdit {
                                        objectName: "add-mac-pairing-code"
                                        Accessible.role: Accessible.StaticText
                                        Accessible.name: text
                                        Accessible.description: AccessibleIdentifiers.describe(objectName)
                                        readOnly: true
                                        selectByMouse: true
                                        text: DeviceApprovalStore.pairing.pairCode
                                        textFormat: TextEdit.PlainText
                                        font.family: FontScale.mono.family
                                        font.pixelSize: 30
                                        font.bold: true
                                        color: VovevTheme.textPrimary
                                        selectionColor: VovevColor.opacity(VovevTheme.accent, 0.35)
                                    }
                                    Text {
                                        Layout.fillWidth: true
                                        text: qsTr("macos.device_approval_view.pairing_code_instructions")
                                        textFormat: Text.PlainText
                                        Accessible.name: text
                                        wrapMode: Text.Wrap
                                        font: FontScale.caption
                                        color: VovevTheme.textMuted
                                    }
                                    GlassButton {
                                        objectName: "devices-pairing-code-done"
                                        Accessible.description: AccessibleIdentifiers.describe(objectName)
                                        kind: GlassButtonStyle.Quiet
                                        text: qsTr("macos.device_approval_view.done")
                                        onClicked: DeviceApprovalStore.pairing.dismissPairCode()
                                    }
                                }
                            }
                        }
                    }
                    GlassHairlineDivider { Layout.topMargin: 16; Layout.bottomMargin: 16 }

                    // ---- approved devices ------------------------------------
                    ColumnLayout {
                        objectName: "approvedSection"
                        Layout.fillWidth: true
                        spacing: 8
                        RowLayout {
                            Layout.fillWidth: true
                            SectionHeading { text: qsTr("macos.device_approval_view.approved_devices") }
                            Item { Layout.fillWidth: true }
                            GlassButton {
                                objectName: "devices-refresh"
                                Accessible.name: qsTr("macos.device_approval_view.refresh_devices")
                                Accessible.description: AccessibleIdentifiers.describe(objectName)
                                kind: GlassButtonStyle.Quiet
                                rowControl: GlassButtonStyle.IconRowControl
                                iconName: "arrow.clockwise"
                                onClicked: DeviceApprovalStore.devices.refreshDevices()
                            }
                        }
                        readonly property bool loaded: page.devicesState.isLoaded
                        LoadStateView {
                            Layout.fillWidth: true
                            compact: true
                            load: DeviceApprovalStore.devices.devicesState
                            listShown: parent.loaded && DeviceApprovalStore.devices.approvedDevices.count > 0
                            showsEmpty: parent.loaded
                            unavailableName: "devicesSignedOut"
                            unavailableIcon: "person.crop.circle"
                            unavailableTitle: qsTr("macos.device_approval_view.sign_in_to_see_devices")
                            unavailableMessage: qsTr("macos.device_approval_view.sign_in_to_see_devices_message")
                            unavailableActionTitle: qsTr("macos.device_approval_view.sign_in")
                            unavailableActionName: "devices-sign-in"
                            unavailableAction: () => MainWindowRouter.show(Surface.SignIn)
                            loadingName: "devicesLoading"
                            loadingText: qsTr("macos.device_approval_view.loading_approved_devices")
                            loadingMessage: qsTr("macos.device_approval_view.checking_devices")
                            failedName: "devicesFailed"
                            failedIcon: DeviceApprovalStore.failureIcon(failure.code)
                            failedTone: Tone.Warn
                            failedTitle: qsTr("macos.device_approval_view.cant_list_approved_devices")
                            unexplainedMessage: qsTr("macos.device_approval_view.couldnt_refresh")
                            retry: () => DeviceApprovalStore.devices.refreshDevices()
                            emptyName: "devicesNoneApproved"
                            emptyIcon: "checkmark.shield"
                            emptyTone: Tone.Ok
                            emptyTitle: qsTr("macos.device_approval_view.no_approved_devices")
                            emptyMessage: qsTr("macos.device_approval_view.no_approved_devices_message")
                        }
                        BoundedListView {
                            id: approvedRows
                            objectName: "approvedList"
                            maximumHeight: page.listHeight
                            visible: count > 0
                            spacing: 8
                            model: parent.loaded ? DeviceApprovalStore.devices.approvedDevices : null
                            delegate: DeviceRow {
                                width: approvedRows.width
                                onRevokeRequested: DeviceApprovalStore.devices.revoke(deviceId)
                            }
                        }
                    }
                }
            }
        }
    }

    // After the lists' own followers: a list brings its row in, then the page the list.
    FocusScrollFollower { flickable: scroller }

    // Approve pressed on a notification: let the device in only once the
    // user says so here.
    Popup {
        id: approvalConfirmation
        objectName: "notificationApprovalConfirmation"
        parent: T.Overlay.overlay
        // Keys go to its buttons while it is open.
        focus: true
        anchors.centerIn: parent
        modal: true
        padding: 0
        closePolicy: Popup.CloseOnEscape
        readonly property bool wanted: DeviceApprovalStore.approvals.confirmingRequestId !== ""
        onWantedChanged: wanted ? open() : close()
        Component.onCompleted: if (wanted) open()
        onClosed: if (wanted) DeviceApprovalStore.approvals.cancelNotificationApproval()
        onOpened: KeyboardFocus.takeFirst(contentItem)
        background: Item {}
        contentItem: AlertPanel {
            objectName: "notificationApprovalPanel"
            title: LanguageManager.fill(qsTr("macos.device_approval_view.approve_from_notification_title"),
                [OutsideName.shown(DeviceApprovalStore.approvals.confirmingDeviceName)])
            message: LanguageManager.fill(qsTr("macos.device_approval_view.approve_from_notification_message"),
                [DeviceApprovalStore.approvals.confirmingFingerprint])
            buttons: [qsTr("macos.device_approval_view.approve"), qsTr("macos.device_approval_view.cancel")]
            onChosen: index => index === 0 ? DeviceApprovalStore.approvals.confirmNotificationApproval()
                                           : DeviceApprovalStore.approvals.cancelNotificationApproval()
        }
    }
}
