import QtQuick
import QtQuick.Controls.Basic
import Vorlix.UiKit
import Vorlix.TaskBoard

// One screenshot of a task, fetched with the signed-in account through the
// board's relay: a spinner while it loads, the picture filling the frame,
// or the picture symbol when it could not be had.
Item {
    id: frame
    objectName: "taskImage"
    property alias store: image.store
    property alias taskId: image.taskId
    property alias path: image.path
    readonly property bool loaded: image.loaded
    readonly property bool failed: image.failed

    implicitWidth: 44
    implicitHeight: 44
    clip: true
    Accessible.role: Accessible.Graphic
    Accessible.name: path

    TaskImageItem {
        id: image
        anchors.fill: parent
    }
    ProgressSpinner {
        objectName: "taskImageLoading"
        anchors.centerIn: parent
        width: 18
        height: 18
        visible: !image.loaded && !image.failed
        running: visible
    }
    SymbolIcon {
        objectName: "taskImageFailed"
        anchors.centerIn: parent
        visible: !image.loaded && image.failed
        name: "photo"
        size: 16
        color: VovevTheme.textMuted
    }
    Rectangle {
        anchors.fill: parent
        color: "transparent"
        border.width: 1
        border.color: VovevTheme.hairline
    }
}
