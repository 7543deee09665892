import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit

// One approved device of the account with Revoke behind a confirmation. While
// its revocation runs the button rests; a failed one says why on the row.
Item {
    id: row
    required property string deviceId
    required property string deviceName
    required property string platformSymbol
    required property string fingerprint
    required property bool global
    required property string approvedLine
    required property bool revoking
    required property string revokeFailure
    // The user confirmed the revocation.
    signal revokeRequested()

    property bool confirmingRevoke: false
    onConfirmingRevokeChanged: confirmingRevoke ? confirmation.open() : confirmation.close()


    HeldPlace { id: place; item: row }

    objectName: "approved-device-" + deviceId
    implicitWidth: layout.implicitWidth + 22
    implicitHeight: layout.implicitHeight + 18

    VovevCard { anchors.fill: parent }

    ColumnLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 11
        anchors.rightMargin: 11
        anchors.topMargin: 9
        anchors.bottomMargin: 9
        spacing: 6

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            SymbolIcon {
                name: row.platformSymbol
                size: 15
                color: VovevTheme.accent
            }
            ColumnLayout {
                id: lines
                Layout.fillWidth: true
                Layout.preferredWidth: 0
                spacing: 1
                Row {
                    spacing: 6
                    Text {
                        objectName: "deviceName"
                        width: Math.min(implicitWidth, Math.max(0, lines.width - badges.implicitWidth - 6))
                        text: OutsideName.shown(row.deviceName)
                        textFormat: Text.PlainText
                        Accessible.name: TextBounds.name(text)
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font: FontScale.body
                        color: VovevTheme.textPrimary
                    }
                    Row {
                        id: badges
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        Text {
                            objectName: "globalBadge"
                            visible: row.global
                            leftPadding: 5
                            rightPadding: 5
                            topPadding: 2
                            bottomPadding: 2
                            text: qsTr("macos.device_approval_view.global")
                            textFormat: Text.PlainText
                            Accessible.name: text
                            font: FontScale.micro
                            color: VovevTheme.statusWarn
                        }
                        Text {
                            text: row.fingerprint
                            textFormat: Text.PlainText
                            Accessible.name: TextBounds.name(text)
                            elide: Text.ElideRight
                            width: Math.min(implicitWidth, 240)
                            font.family: FontScale.mono.family
                            font.pixelSize: FontScale.footnote.pixelSize
                            color: VovevTheme.textMuted
                        }
                    }
                }
                Text {
                    objectName: "approvedLine"
                    Layout.fillWidth: true
                    text: row.approvedLine
                    textFormat: Text.PlainText
                    Accessible.name: text
                    wrapMode: Text.Wrap
                    font: FontScale.footnote
                    color: VovevTheme.textMuted
                }
                Text {
                    Layout.fillWidth: true
                    // The whole id stays the row's key; its head is shown.
                    text: TextBounds.name(row.deviceId)
                    textFormat: Text.PlainText
                    Accessible.name: text
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                    font.family: FontScale.mono.family
                    font.pixelSize: FontScale.micro.pixelSize
                    color: VovevTheme.textMuted
                }
            }
            GlassButton {
                objectName: "revoke-device-" + row.deviceId
                Accessible.description: AccessibleIdentifiers.describe("device-revoke")
                Layout.alignment: Qt.AlignVCenter
                enabled: !row.revoking
                kind: GlassButtonStyle.Quiet
                text: qsTr("macos.device_approval_view.revoke")
                onPressed: place.pressStarted()
                onClicked: if (place.takePress()) row.confirmingRevoke = true
            }
        }

        RowLayout {
            objectName: "revokeFailure"
            Layout.fillWidth: true
            visible: row.revokeFailure !== ""
            spacing: 6
            SymbolIcon {
                Layout.alignment: Qt.AlignTop
                name: "exclamationmark.triangle.fill"
                size: 11
                color: VovevTheme.statusWarn
            }
            Text {
                objectName: "revokeFailureText"
                Layout.fillWidth: true
                text: row.revokeFailure
                textFormat: Text.PlainText
                Accessible.name: TextBounds.name(text)
                wrapMode: Text.Wrap
                maximumLineCount: 4
                elide: Text.ElideRight
                font: FontScale.footnote
                color: VovevTheme.statusWarn
            }
        }
    }

    Popup {
        id: confirmation
        objectName: "revokeConfirmation"
        parent: T.Overlay.overlay
        // Keys go to its buttons while it is open.
        focus: true
        anchors.centerIn: parent
        modal: true
        padding: 0
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onClosed: row.confirmingRevoke = false
        onOpened: KeyboardFocus.takeFirst(contentItem)
        background: Item {}
        contentItem: AlertPanel {
            objectName: "revokeConfirmationPanel"
            title: LanguageManager.fill(qsTr("macos.device_approval_view.revoke_title"), [OutsideName.shown(row.deviceName)])
            message: qsTr("macos.device_approval_view.it_will_need_a_new_approval_to_sign")
            buttons: [qsTr("macos.device_approval_view.revoke"), qsTr("macos.device_approval_view.cancel")]
            onChosen: index => {
                row.confirmingRevoke = false
                if (index === 0)
                    row.revokeRequested()
            }
        }
    }
}
