import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Setup

// The QR area of the pairing dialog, one look per phase: the code on white,
// a spinner with its label, the expiry notice, the failure's text, or the
// outcome of the pairing (with the readiness warning when something is
// missing on this computer).
Item {
    id: area
    required property var phase
    property string readinessWarning
    property string loadingLabel
    readonly property string kind: phase ? phase.kind : "loading"


    implicitWidth: 200
    implicitHeight: 200

    Rectangle {
        anchors.fill: parent
        visible: area.kind === "ready" && code.available
        color: "white"
        QRCodeItem {
            id: code
            objectName: "pairQRCode"
            anchors.fill: parent
            payload: area.kind === "ready" ? area.phase.qrPayload : ""
            Accessible.role: Accessible.Graphic
            Accessible.name: qsTr("setup.qr.code_accessible")
        }
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: parent.width
        spacing: area.kind === "loading" ? 8 : 10
        visible: !(area.kind === "ready" && code.available)

        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            running: area.kind === "loading"
            visible: running
        }
        SymbolIcon {
            Layout.alignment: Qt.AlignHCenter
            visible: area.kind === "expired" || area.kind === "paired"
            name: area.kind === "expired" ? "clock.badge.xmark"
                : area.readinessWarning !== "" ? "exclamationmark.triangle.fill" : "checkmark.circle.fill"
            size: FontScale.iconHero.pixelSize
            color: area.kind === "expired" ? VovevTheme.textMuted
                 : area.readinessWarning !== "" ? VovevTheme.statusWarn : VovevTheme.statusOk
        }
        Text {
            objectName: "pairQRStateText"
            Layout.fillWidth: true
            Layout.margins: area.kind === "failed" ? 8 : 0
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            Accessible.name: text
            text: area.kind === "loading" ? area.loadingLabel
                : area.kind === "ready" ? qsTr("macos.setup_status_view.qr_unavailable")
                : area.kind === "expired" ? qsTr("macos.setup_status_view.qr_code_expired")
                : area.kind === "failed" ? area.phase.message
                : area.readinessWarning !== "" ? qsTr("setup.qr.paired_not_ready") : qsTr("setup.qr.paired")
            font: area.kind === "paired" ? FontScale.subtitle
                : area.kind === "loading" || area.kind === "failed" ? FontScale.caption : FontScale.bodyRegular
            color: area.kind === "failed" ? VovevTheme.statusErr
                 : area.kind === "paired" ? VovevTheme.textPrimary : VovevTheme.textMuted
        }
        Text {
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            visible: area.kind === "paired" && area.readinessWarning !== ""
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: area.readinessWarning
            textFormat: Text.PlainText
            Accessible.name: text
            font: FontScale.caption
            color: VovevTheme.textMuted
        }
    }
}
