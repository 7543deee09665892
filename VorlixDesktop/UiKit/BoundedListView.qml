import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

// A list whose rows come from outside, placed in a page or card: as high as
// its rows up to `maximumHeight`, past that the rest scrolls within it. Only
// the rows in sight are made, and Tab onto a row out of sight scrolls it in.
ListView {
    id: list
    property real maximumHeight: 320

    Layout.fillWidth: true
    readonly property real wholeHeight: contentHeight + topMargin + bottomMargin
    implicitHeight: Math.min(wholeHeight, maximumHeight)
    clip: true
    interactive: wholeHeight > height
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
    readonly property FocusScrollFollower focusFollower: FocusScrollFollower { flickable: list }
}
