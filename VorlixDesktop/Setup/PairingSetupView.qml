import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Setup

// Pairing the phone and setting up the tools (surface "pair-qr-admission",
// which the pages offering to pair open): the phone pairing
// and registration, the daemon with tmux, the terminal toolchain, an agent
// tool, the agent-team tools, a project folder, with a ready count, a
// progress strip and a bottom line naming what it waits for. The QR pairing
// dialog opens with the page; the toolchain dialog from its row.
SetupPageScaffold {
    id: page
    objectName: "pairingSetupView"
    title: qsTr("setup.pairing.title")
    maxWidth: 640
    alignment: Qt.AlignCenter

    readonly property PairingSetupStore store: PairingSetupStore
    property bool openPairingQR: true


    Component.onCompleted: store.appeared(openPairingQR)
    Component.onDestruction: store.disappeared()

    ColumnLayout {
        width: parent.width
        spacing: 0

        // Header: title, subtitle, the ready count and Refresh.
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 5
                Text {
                    objectName: "pairingSetupTitle"
                    Layout.fillWidth: true
                    text: qsTr("setup.pairing.title")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    font: FontScale.title
                    color: VovevTheme.textPrimary
                }
                Text {
                    Layout.fillWidth: true
                    text: qsTr("setup.subtitle")
                    textFormat: Text.PlainText
                    Accessible.name: text
                    wrapMode: Text.Wrap
                    font: FontScale.bodyRegular
                    color: VovevTheme.textMuted
                }
            }
            Text {
                objectName: "pairingSetupProgress"
                Layout.alignment: Qt.AlignTop
                text: (LanguageManager.language, page.store.progressText)
                textFormat: Text.PlainText
                Accessible.name: text
                font: FontScale.caption
                color: VovevTheme.textMuted
            }
            GlassButton {
                objectName: "pairingSetupRefresh"
                Layout.alignment: Qt.AlignTop
                kind: GlassButtonStyle.Quiet
                iconName: "arrow.clockwise"
                Accessible.name: qsTr("Refresh")
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Refresh")
                onClicked: page.store.refreshAll()
            }
        }

        // Progress strip.
        Item {
            objectName: "setupProgressStrip"
            Layout.fillWidth: true
            Layout.topMargin: 10
            implicitHeight: 5
            visible: !page.store.showsRecovery
            Rectangle {
                anchors.fill: parent
                radius: height / 2
                color: VovevTheme.pressedFill
            }
            Rectangle {
                height: parent.height
                radius: height / 2
                width: parent.width * page.store.readyCount / Math.max(1, page.store.total)
                color: page.store.readyCount === page.store.total ? VovevTheme.statusOk : VovevTheme.accent
                Behavior on width { NumberAnimation { duration: VovevTheme.motionDuration; easing.type: Easing.InOutQuad } }
            }
        }

        GlassHairlineDivider {
            Layout.fillWidth: true
            Layout.topMargin: 14
            Layout.bottomMargin: 14
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 10

            ChecklistGlassRow {
                objectName: "setupRow-provisionFailure"
                Layout.fillWidth: true
                visible: page.store.provisionFailureRow.shown
                status: page.store.provisionFailureRow.status
                title: page.store.provisionFailureRow.title
                detail: page.store.provisionFailureRow.detail
                actionTitle: page.store.provisionFailureRow.actionTitle
                onActionTriggered: page.store.performRow("provisionFailure")
            }

            MacRecoveryCard {
                Layout.fillWidth: true
                visible: page.store.showsRecovery
                store: page.store
            }

            ColumnLayout {
                Layout.fillWidth: true
                visible: !page.store.showsRecovery
                spacing: 10

                ChecklistGlassRow {
                    objectName: "setupRow-qrTile"
                    Layout.fillWidth: true
                    status: page.store.qrTile.status
                    title: page.store.qrTile.title
                    detail: page.store.qrTile.detail
                    actionTitle: page.store.qrTile.actionTitle
                    onActionTriggered: page.store.performRow("qrTile")
                }
                ChecklistGlassRow {
                    objectName: "setupRow-terminal"
                    Layout.fillWidth: true
                    status: page.store.terminalRow.status
                    title: page.store.terminalRow.title
                    detail: page.store.terminalRow.detail
                    actionTitle: page.store.terminalRow.actionTitle
                    onActionTriggered: page.store.performRow("terminal")
                }
                TmuxSetupStatusLine {
                    Layout.fillWidth: true
                }
                SetupOptionalFeaturesView {
                    Layout.fillWidth: true
                    poller: page.store.poller
                    expanded: false
                }
                ChecklistGlassRow {
                    objectName: "setupRow-kestrine"
                    Layout.fillWidth: true
                    status: page.store.kestrineRow.status
                    title: page.store.kestrineRow.title
                    detail: page.store.kestrineRow.detail
                    actionTitle: page.store.kestrineRow.actionTitle
                    onActionTriggered: page.store.performRow("kestrine")
                }
                ChecklistGlassRow {
                    objectName: "setupRow-agent"
                    Layout.fillWidth: true
                    status: page.store.agentRow.status
                    title: page.store.agentRow.title
                    detail: page.store.agentRow.detail
                    actionTitle: page.store.agentRow.actionTitle
                    onActionTriggered: page.store.performRow("agent")
                }
                ChecklistGlassRow {
                    objectName: "setupRow-crewDeps"
                    Layout.fillWidth: true
                    visible: page.store.crewDepsRow.shown
                    status: page.store.crewDepsRow.status
                    title: page.store.crewDepsRow.title
                    detail: page.store.crewDepsRow.detail
                    badge: page.store.crewDepsRow.badge
                }
                ChecklistGlassRow {
                    objectName: "setupRow-projectFolder"
                    Layout.fillWidth: true
                    status: page.store.projectFolderRow.status
                    title: page.store.projectFolderRow.title
                    detail: page.store.projectFolderRow.detail
                    actionTitle: page.store.projectFolderRow.actionTitle
                    onActionTriggered: page.store.performRow("projectFolder")
                }
                ChecklistGlassRow {
                    objectName: "setupRow-fullDiskAccess"
                    Layout.fillWidth: true
                    visible: page.store.fullDiskAccessRow.shown
                    status: page.store.fullDiskAccessRow.status
                    title: page.store.fullDiskAccessRow.title
                    detail: page.store.fullDiskAccessRow.detail
                    badge: page.store.fullDiskAccessRow.badge
                }
            }
        }

        // The bottom line.
        RowLayout {
            objectName: "setupFootnote"
            Layout.fillWidth: true
            Layout.topMargin: 14
            visible: !page.store.showsRecovery
            spacing: 6
            BusyIndicator {
                Layout.preferredWidth: 14
                Layout.preferredHeight: 14
                running: page.store.footnoteSpinner
                visible: running
            }
            SymbolIcon {
                visible: !page.store.footnoteSpinner
                name: page.store.footnoteSymbol
                size: 12
                color: (VovevTheme.dark, VovevTheme.accent, VovevTheme.tone(page.store.footnoteTone))
            }
            Text {
                objectName: "setupFootnoteText"
                Layout.fillWidth: true
                text: (LanguageManager.language, page.store.footnoteText)
                textFormat: Text.PlainText
                Accessible.name: text
                wrapMode: Text.Wrap
                font: FontScale.caption
                color: VovevTheme.textMuted
            }
            GlassLinkButton {
                visible: page.store.footnoteOffersRefresh
                text: qsTr("Refresh")
                font: FontScale.caption
                onClicked: page.store.refreshAll()
            }
        }
    }

    VorlixModal {
        objectName: "qrDialogModal"
        parent: page
        presented: page.store.showQRDialog
        onDismissed: page.store.showQRDialog = false
        content: QRPairingDialog { store: page.store }
    }
    VorlixModal {
        objectName: "kestrineDialogModal"
        parent: page
        presented: page.store.showKestrineDialog
        onDismissed: page.store.showKestrineDialog = false
        content: KestrineDialog { store: page.store }
    }
}
