import QtQuick
import QtQuick.Controls.Basic
import Vorlix.UiKit

// The kit's switch: "on" fills its track with the theme's accent and is
// plainly brighter than "off", a dim track with a hairline; the knob is
// white either way. Keyboard focus draws a ring in the accent around the
// track, clear of it, so it shows on an accent-filled "on" track too. The
// switch takes the track's width (and its padding) in a row: it has no label.
Switch {
    id: control
    implicitWidth: leftPadding + implicitIndicatorWidth + rightPadding

    readonly property color onTrack: VovevTheme.accent
    readonly property color offTrack: VovevColor.opacity(VovevTheme.textMuted, 0.25)

    indicator: Rectangle {
        objectName: "switchTrack"
        implicitWidth: 40
        implicitHeight: 22
        x: control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: height / 2
        color: control.checked ? control.onTrack : control.offTrack
        opacity: control.enabled ? 1 : 0.45
        border.width: 1
        // Off, its edge stands out from the page at 3:1.
        border.color: control.checked ? control.onTrack : VovevTheme.controlEdge

        Rectangle {
            objectName: "switchFocusRing"
            anchors.fill: parent
            anchors.margins: -3
            radius: height / 2
            visible: control.visualFocus
            color: "transparent"
            border.width: 2
            border.color: VovevTheme.accent
        }

        Rectangle {
            x: control.checked ? parent.width - width - 3 : 3
            anchors.verticalCenter: parent.verticalCenter
            width: parent.height - 6
            height: width
            radius: width / 2
            color: "white"
            border.width: 1
            border.color: Qt.rgba(0, 0, 0, 0.12)
        }
    }
    contentItem: Item {}
}
