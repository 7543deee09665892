import QtQuick
import QtQuick.Controls.Basic
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Shell

// The rail's sign-out button. It only asks; signing out happens when the user
// confirms.
AbstractButton {
    id: button
    // On a wallpaper the light scheme's rail is a near-opaque wash of the
    // canvas colour, so it takes the plain look.
    readonly property bool wallpaperActive: WallpaperEnvironment.active && VovevTheme.dark
    readonly property color destructiveTint: wallpaperActive ? Qt.rgba(234 / 255, 154 / 255, 136 / 255, 1) : VovevTheme.statusErr
    readonly property color iconColor: hovered ? destructiveTint
        : wallpaperActive ? VovevTheme.textMutedOnWallpaper : VovevTheme.iconMuted
    readonly property color fillColor: {
        if (pressed)
            return wallpaperActive ? Qt.rgba(1, 1, 1, 0.20) : VovevTheme.pressedFill
        if (hovered)
            return wallpaperActive ? Qt.rgba(1, 1, 1, 0.14) : VovevTheme.hoverFill
        return "transparent"
    }
    readonly property string label: qsTr("macos.account_sign_in_page.sign_out")
    // Whether the confirmation is up.
    readonly property bool confirming: confirmation.showing

    objectName: "railSignOutButton"
    implicitWidth: 40
    implicitHeight: 40
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    Accessible.name: label
    Accessible.onPressAction: if (enabled) clicked()
    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onEnterPressed: if (enabled) clicked()
    ToolTip.visible: hovered
    ToolTip.delay: 600
    ToolTip.text: label

    background: Rectangle {
        color: button.fillColor
        Behavior on color { ColorAnimation { duration: VovevTheme.motionDuration; easing.type: Easing.InOutQuad } }
        FocusRing { shown: button.visualFocus }
    }
    contentItem: SymbolIcon {
        name: "rectangle.portrait.and.arrow.right"
        size: 15
        font.weight: Font.Medium
        color: button.iconColor
    }
    onClicked: confirmation.present()

    WindowAlert {
        id: confirmation
        title: qsTr("macos.surface_launcher.sign_out_question")
        message: qsTr("macos.surface_launcher.this_mac_keeps_working_locally_you_ll_just")
        buttons: [qsTr("macos.surface_launcher.sign_out"),
                  qsTr("macos.crew_control_view.cancel")]
        onCompleted: response => {
            if (response === 0)
                AccountSignOut.signOut()
        }
    }
}
