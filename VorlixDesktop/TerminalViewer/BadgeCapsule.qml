import QtQuick

// The capsule behind a badge: filled, and edged inside with a 1-point stroke
// unless the stroke is transparent.
Rectangle {
    property color fill
    property color stroke: "transparent"

    anchors.fill: parent
    radius: height / 2
    color: fill
    border.width: stroke.a > 0 ? 1 : 0
    border.color: stroke
}
