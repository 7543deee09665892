import QtQuick
import Vorlix.UiKit
import Vorlix.Foundation
import Vorlix.Panes
import Vorlix.TerminalViewer
import Vorlix.NativeTerminals

// The top row of the composer: the keys a terminal agent needs when there is
// nothing to type (arrows, Enter, Escape, Tab, clearing the line), the
// paused pill while the transcript does not follow the output, and the live
// status of the viewer's pane when the viewer is given.
Item {
    id: strip

    required property ComposerTarget model
    required property TerminalComposer composer
    property bool wallpaperActive: false
    // The attach button: an image may be added (a pane can receive, fewer than four wait).
    property bool attachEnabled: false
    // The viewer whose pane's live status the strip ends with; none: no status.
    property TerminalViewerModel viewerModel: null

    // The attach button was pressed: the bar opens its image picker.
    signal attachRequested()

    readonly property color enabledColor: wallpaperActive ? VovevTheme.textPrimaryOnDarkWallpaperIsland : VovevTheme.textPrimary
    readonly property color disabledColor: wallpaperActive ? VovevTheme.textMutedOnDarkWallpaperIsland : VovevTheme.textMuted

    implicitHeight: 24
    implicitWidth: keys.implicitWidth

    Row {
        id: keys
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        Repeater {
            model: ComposerNavKeyModel {}
            delegate: NavKeyButton {
                required property string keyName
                required property string accessibleName
                required symbol
                required helpText
                objectName: "navKey_" + keyName
                enabled: strip.model.canSend
                foreground: enabled ? strip.enabledColor : strip.disabledColor
                Accessible.name: accessibleName
                onClicked: strip.composer.sendNavKey(keyName)
            }
        }
        NavKeyButton {
            objectName: "attachImage"
            symbol: "paperclip"
            enabled: strip.attachEnabled
            foreground: enabled ? strip.enabledColor : strip.disabledColor
            helpText: qsTr("macos.terminal_composer_bar.attach_an_image_or_paste_drag_one_anywhere")
            Accessible.name: qsTr("macos.terminal_composer_bar.attach_an_image")
            onClicked: strip.attachRequested()
        }
    }

    Row {
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        PausedResumePill {
            objectName: "pausedPill"
            anchors.verticalCenter: parent.verticalCenter
            visible: !strip.model.isPinnedToBottom
            model: strip.model
            roomWidth: strip.width - keys.implicitWidth - 12 - (status.item ? status.item.implicitWidth + 6 : 0)
        }
        Loader {
            id: status
            objectName: "composerLiveStatus"
            anchors.verticalCenter: parent.verticalCenter
            active: strip.viewerModel !== null
            sourceComponent: LiveStatusIndicator {
                viewerModel: strip.viewerModel
            }
        }
    }
}
