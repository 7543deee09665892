import QtQuick
import QtQuick.Controls.Basic
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Shell

// One square button of the navigation rail: the surface's symbol only; to
// assistive technologies a check box named after the surface, checked while
// it is the current one.
AbstractButton {
    id: button
    required property vorlixSurface surface
    property bool isCurrent: false
    // On a wallpaper the light scheme's rail is a near-opaque wash of the
    // canvas colour, so it takes the plain look.
    readonly property bool wallpaperActive: WallpaperEnvironment.active && VovevTheme.dark
    readonly property color restingIconColor: wallpaperActive ? VovevTheme.textMutedOnWallpaper : VovevTheme.iconMuted
    readonly property color fillColor: {
        if (isCurrent)
            return VovevColor.opacity(VovevTheme.accent, wallpaperActive ? 0.34 : 0.22)
        if (pressed)
            return wallpaperActive ? Qt.rgba(1, 1, 1, 0.20) : VovevTheme.pressedFill
        if (hovered)
            return wallpaperActive ? Qt.rgba(1, 1, 1, 0.14) : VovevTheme.hoverFill
        return "transparent"
    }
    // The surface's name in the user's language (its English name is the key).
    readonly property string title: qsTr(surface.title)
    readonly property string tooltipText: surface.shortcut === ""
        ? title : title + "  (" + surface.shortcut + ")"

    objectName: "railButton-" + surface.id
    implicitWidth: 40
    implicitHeight: 40
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    // The current surface reads as checked; a click only asks for the
    // surface, so the check follows `isCurrent` again after it.
    checkable: true
    checked: isCurrent
    onToggled: checked = Qt.binding(() => button.isCurrent)
    Accessible.name: title
    // The shortcut, for readers that never see the tooltip.
    Accessible.description: surface.shortcut
    Accessible.onPressAction: clicked()
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
    Accessible.onToggleAction: clicked()
    ToolTip.visible: hovered
    ToolTip.delay: 600
    ToolTip.text: tooltipText

    background: Rectangle {
        color: button.fillColor
        border.width: button.isCurrent ? 1 : 0
        border.color: VovevColor.opacity(VovevTheme.accent, button.wallpaperActive ? 0.75 : 0.45)
        Behavior on color { ColorAnimation { duration: VovevTheme.motionDuration; easing.type: Easing.InOutQuad } }

        FocusRing { shown: button.visualFocus }
        Rectangle {
            objectName: "currentMarker"
            visible: button.isCurrent
            width: 3
            height: 18
            radius: 1.5
            x: -6 - width / 2
            anchors.verticalCenter: parent.verticalCenter
            color: VovevTheme.accent
        }
    }
    contentItem: SymbolIcon {
        name: button.surface.systemImage
        size: 18
        font.weight: Font.Medium
        color: button.isCurrent ? VovevTheme.accent : button.restingIconColor
    }
}
