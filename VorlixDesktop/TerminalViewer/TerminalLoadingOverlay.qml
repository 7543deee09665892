import QtQuick
import QtQuick.Controls.Basic
import Vorlix.Foundation
import Vorlix.UiKit

// The spinner over a pane whose first content is loading, shown only when
// loading lasts longer than 150 ms; it fades in and goes at once. Takes no
// input: clicks and scrolls reach the terminal beneath.
Item {
    id: overlay

    property bool isLoading: false
    // The loading content is on screen.
    property bool shown: false

    enabled: false

    function follow() {
        delay.stop()
        if (isLoading) {
            delay.start()
        } else {
            fade.enabled = false
            shown = false
            fade.enabled = true
        }
    }
    onIsLoadingChanged: follow()
    Component.onCompleted: follow()

    Timer {
        id: delay
        interval: 150
        onTriggered: overlay.shown = overlay.isLoading
    }

    Column {
        objectName: "terminalLoadingContent"
        anchors.centerIn: parent
        spacing: 12
        visible: opacity > 0
        opacity: overlay.shown ? 1 : 0
        Behavior on opacity {
            id: fade
            NumberAnimation { duration: VovevTheme.motionDuration; easing.type: Easing.InOutQuad }
        }

        ProgressSpinner {
            anchors.horizontalCenter: parent.horizontalCenter
            running: overlay.shown
            implicitWidth: 40
            implicitHeight: 40
            color: VovevTheme.accent
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("macos.inbox_view.loading")
            textFormat: Text.PlainText
            font: FontScale.caption
            color: VovevTheme.textMuted
        }
    }
}
