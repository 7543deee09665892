import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Setup

// The QR pairing dialog: the code the phone scans, its countdown, a new
// code, the manual pairing code instead, and for a user without the phone
// app, where to get it.
VovevCard {
    id: dialog
    objectName: "qrPairingDialog"
    required property PairingSetupStore store
    readonly property PairQRFlow qr: store.qr
    readonly property string kind: qr.phase.kind


    implicitWidth: 360
    implicitHeight: content.implicitHeight + 48
    Accessible.role: Accessible.Dialog

    // A dialog hides what is under it.
    Rectangle {
        anchors.fill: parent
        z: -1
        color: VovevTheme.base
    }
    Accessible.name: title.text

    ColumnLayout {
        id: content
        x: 24
        y: 24
        width: parent.width - 48
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    id: title
                    Layout.fillWidth: true
                    text: dialog.store.isPaired ? qsTr("setup.qr.expandTitle.paired") : qsTr("setup.qr.expandTitle.unpaired")
                    textFormat: Text.PlainText
                    Accessible.name: text
                    wrapMode: Text.Wrap
                    font: FontScale.subtitle
                    color: VovevTheme.textPrimary
                }
                Text {
                    Layout.fillWidth: true
                    text: qsTr("pairPhone.step2.label")
                    textFormat: Text.PlainText
                    Accessible.name: text
                    wrapMode: Text.Wrap
                    font: FontScale.micro
                    color: VovevTheme.textMuted
                }
            }
            Button {
                id: closeButton
                objectName: "qrDialogClose"
                Layout.alignment: Qt.AlignTop
                flat: true
                padding: 2
                Accessible.name: qsTr("setup.dialog.close")
                Accessible.onPressAction: clicked()
                contentItem: SymbolIcon { name: "xmark.circle.fill"; size: 16; color: VovevTheme.textMuted }
                background: Item { FocusRing { shown: closeButton.visualFocus } }
                onClicked: dialog.store.showQRDialog = false
            }
        }

        PairQRStateArea {
            objectName: "pairQRStateArea"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 200
            Layout.preferredHeight: 200
            phase: dialog.qr.phase
            readinessWarning: dialog.qr.readinessWarning
            loadingLabel: qsTr("qr.loading.requestingCode")
        }

        Text {
            objectName: "qrExpiresIn"
            Layout.alignment: Qt.AlignHCenter
            visible: dialog.kind === "ready"
            text: LanguageManager.fill(qsTr("macos.setup.expires_in"), [dialog.qr.countdown])
            textFormat: Text.PlainText
            Accessible.name: text
            font: FontScale.mono
            color: VovevTheme.textMuted
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: dialog.kind !== "paired"
            spacing: 12
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 12
                GlassButton {
                    objectName: "qrNewCode"
                    kind: GlassButtonStyle.Quiet
                    text: qsTr("macos.setup_status_view.new_qr")
                    enabled: dialog.kind !== "loading"
                    onClicked: dialog.qr.newQR()
                }
                GlassButton {
                    objectName: "qrEnterCode"
                    kind: GlassButtonStyle.Quiet
                    text: qsTr("macos.setup_status_view.enter_code_manually")
                    onClicked: dialog.store.enterCodeManually()
                }
            }
            GlassHairlineDivider { Layout.fillWidth: true }
            GlassLinkButton {
                objectName: "qrDontHaveApp"
                Layout.alignment: Qt.AlignHCenter
                visible: !dialog.store.showAppDownloadInQRDialog
                text: qsTr("setup.qr.dontHaveApp")
                onClicked: dialog.store.showAppDownloadInQRDialog = true
            }
            AppDownloadSection {
                Layout.fillWidth: true
                visible: dialog.store.showAppDownloadInQRDialog
                websiteURL: dialog.store.websiteURL
                onOpenRequested: dialog.store.openWebsite()
            }
            WhyPairList {
                Layout.fillWidth: true
                visible: dialog.store.showAppDownloadInQRDialog
            }
        }
    }
}
