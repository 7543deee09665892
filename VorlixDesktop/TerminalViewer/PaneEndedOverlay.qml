import QtQuick
import Vorlix.Foundation
import Vorlix.UiKit

// Over the last output of a pane that ended: a scrim and a card that says so.
// Takes no input: the output beneath still scrolls and selects. The card's
// texts take the scheme's on-wallpaper colours (dark on the light card, white
// on the dark one), so the title reads in both schemes.
Item {
    id: overlay
    // The pane ran an agent (else a plain command's pane ended).
    property bool ranAgent: false

    enabled: false

    // The terminal beneath is dark in both schemes: a dark scrim keeps its
    // last output readable (a light one washed it out).
    Rectangle {
        anchors.fill: parent
        color: VovevColor.opacity(VovevTheme.terminalCanvasFill, 0.55)
    }

    Item {
        objectName: "paneEndedCard"
        anchors.centerIn: parent
        readonly property real contentWidth: Math.max(0, Math.min(Math.max(title.implicitWidth, message.implicitWidth),
                                                                  overlay.width - 80))
        width: contentWidth + 40
        height: card.implicitHeight + 40

        VovevGlass {
            anchors.fill: parent
            tint: VovevTheme.panel
            cornerRadius: 0
            tintOpacity: SharedWallpaper.active
                ? WallpaperSurfaceTokens.scaledTint(0.62, 0.38, WallpaperPreferences.transparency) : 0.9
        }

        Column {
            id: card
            x: 20
            y: 20
            width: parent.contentWidth
            spacing: 8

            SymbolIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "xmark.circle"
                size: 34
                font.weight: Font.Light
                color: VovevTheme.textPrimaryOnWallpaper
            }
            Text {
                id: title
                objectName: "paneEndedTitle"
                width: parent.width
                text: overlay.ranAgent ? qsTr("macos.terminal_viewer_window.this_agent_s_pane_ended")
                                       : qsTr("terminal_viewer.this_pane_ended")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font: FontScale.sectionTitle
                color: VovevTheme.textPrimaryOnWallpaper
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                id: message
                objectName: "paneEndedMessage"
                width: parent.width
                text: qsTr("macos.terminal_viewer_window.last_output_kept_below_choose_another_pane_to")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                font: FontScale.body
                color: VovevTheme.textSecondaryOnWallpaper
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
