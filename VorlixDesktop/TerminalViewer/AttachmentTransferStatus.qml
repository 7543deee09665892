import QtQuick
import Vorlix.UiKit
import Vorlix.Foundation
import Vorlix.Panes
import Vorlix.TerminalViewer

// The chip of the viewer's current attachment transfer: copying or uploading
// with a turning arrow and a percentage, attached with a check mark, failed
// with a warning sign and the reason. Shows nothing without a transfer and
// takes no clicks.
Item {
    id: chip

    required property TerminalViewerModel viewerModel

    readonly property attachmentTransfer transfer: viewerModel.attachments.attachmentTransfer
    readonly property bool failed: AttachmentTexts.isFailed(transfer)
    readonly property bool copying: AttachmentTexts.isCopying(transfer)
    readonly property string label: LanguageManager.language,
        AttachmentTexts.transferLabel(transfer, viewerModel.composer.composerError)
    // Set once, when the arrow first shows; the arrow then turns for as long as the chip lives.
    property bool isSpinning: false
    onCopyingChanged: if (copying) isSpinning = true
    Component.onCompleted: if (copying) isSpinning = true

    objectName: "attachmentTransferStatus"
    visible: transfer.isValid
    enabled: false
    implicitWidth: row.implicitWidth + 24
    implicitHeight: row.implicitHeight + 14
    Accessible.role: Accessible.StaticText
    Accessible.name: label
    Accessible.description: AccessibleIdentifiers.describe(objectName)

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: VovevTheme.controlChipFill
        antialiasing: true
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 7

        SymbolIcon {
            id: icon
            objectName: "attachmentTransferIcon"
            anchors.verticalCenter: parent.verticalCenter
            name: AttachmentTexts.transferSymbol(chip.transfer)
            font: FontScale.caption
            color: labelText.color
            SteppedTurn {
                target: icon
                running: chip.isSpinning && chip.copying
                stepAngle: 72
            }
            onNameChanged: if (!chip.copying) rotation = 0
        }

        Text {
            id: labelText
            objectName: "attachmentTransferLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: chip.label
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideRight
            font: FontScale.caption
            color: chip.failed ? VovevTheme.reconnecting : VovevTheme.textPrimaryOnDarkWallpaperIsland
        }
    }
}
