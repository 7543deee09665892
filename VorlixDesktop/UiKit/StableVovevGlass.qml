import QtQuick
import Vorlix.UiKit

// Glass drawn at the measured size of `target`, anchored at its top-leading
// corner, for surfaces that change size while shown. Nothing is drawn while
// the target measures zero by zero; the glass never takes clicks.
Item {
    id: stable
    property Item target: parent
    property color tint: VovevTheme.base
    property real tintOpacity: 0.82
    property real cornerRadius: 0
    readonly property size glassSize: target ? Qt.size(target.width, target.height) : Qt.size(0, 0)

    x: 0
    y: 0
    width: glassSize.width
    height: glassSize.height
    enabled: false
    visible: glassSize.width !== 0 || glassSize.height !== 0

    VovevGlass {
        anchors.fill: parent
        tint: stable.tint
        tintOpacity: stable.tintOpacity
        cornerRadius: stable.cornerRadius
    }
}
