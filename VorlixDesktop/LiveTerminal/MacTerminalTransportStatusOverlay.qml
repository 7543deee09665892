import QtQuick
import QtQuick.Controls.Basic
import Vorlix.UiKit
import Vorlix.LiveTerminal

// The status chip at the top of a terminal surface, with the remedy or
// retry button under it when the presentation has one. The chip takes no
// clicks; they reach the terminal below.
Item {
    id: overlay

    required property transportStatusPresentation status
    // The surface is on screen. A chip set while it was not (a kept terminal's
    // "paused") was never seen: as the surface comes back it changes at once,
    // and fades again once the surface has been on screen a moment.
    property bool surfaceShown: true

    signal actionTriggered()

    property bool fades: true
    onSurfaceShownChanged: {
        fades = false
        if (surfaceShown)
            settle.restart()
        else
            settle.stop()
    }
    Timer {
        id: settle
        interval: 250
        onTriggered: overlay.fades = true
    }

    readonly property bool shown: status.shown
    readonly property color tintColor: status.warningTint ? VovevTheme.statusWarn
        : status.errorTint ? VovevTheme.statusErr : VovevTheme.textMuted

    implicitHeight: column.implicitHeight + 8

    Column {
        id: column
        objectName: "transportStatus"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 8
        spacing: 6
        opacity: overlay.shown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity {
            enabled: overlay.fades
            NumberAnimation { duration: 200; easing.type: Easing.InOutQuad }
        }

        Rectangle {
            id: chip
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(chipText.implicitWidth + 24, overlay.width - 32)
            height: chipText.implicitHeight + 12
            radius: height / 2
            color: VovevColor.opacity(VovevTheme.panel, 0.82)
            border.width: 1
            border.color: VovevColor.opacity(overlay.tintColor, 0.5)
            Text {
                id: chipText
                objectName: "transportStatusText"
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                verticalAlignment: Text.AlignVCenter
                horizontalAlignment: Text.AlignHCenter
                text: overlay.status.text
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font.pixelSize: 11
                font.weight: Font.Medium
                color: VovevTheme.textPrimary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.ignored: !overlay.shown
            }
        }
        Button {
            objectName: overlay.status.remedy ? "macRealTerminalRefusalActionButton" : "macRealTerminalRetryAttachButton"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: overlay.status.actionTitle !== ""
            flat: true
            text: overlay.status.actionTitle
            font.pixelSize: 11
            font.weight: Font.DemiBold
            contentItem: Text {
                text: parent.text
                textFormat: Text.PlainText
                font: parent.font
                color: overlay.status.remedy ? VovevTheme.accent : VovevTheme.statusWarn
            }
            background: Item {}
            onClicked: overlay.actionTriggered()
        }
    }
}
