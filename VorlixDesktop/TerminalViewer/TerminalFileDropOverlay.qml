import QtQuick
import QtQuick.Shapes
import Vorlix.UiKit
import Vorlix.Foundation
import Vorlix.TerminalViewer

// Covers the terminal while files are dragged over it and says where they
// would go: this machine, a named other machine, or nowhere. It only informs:
// drags, drops and clicks pass through to the terminal below.
Item {
    id: overlay

    // TerminalFileDropHandler.Local, .Remote or .Unavailable.
    required property int destination
    // The other machine's name (outside text).
    property string machineName
    property bool forceVisible: false
    property bool isTargeted: false

    readonly property string promptCopy: LanguageManager.language, AttachmentTexts.dropPrompt(destination, machineName)
    readonly property bool shown: isTargeted || forceVisible

    objectName: "terminalFileDropOverlay"
    enabled: false
    visible: opacity > 0
    opacity: shown ? 1 : 0
    Behavior on opacity {
        NumberAnimation { duration: VovevTheme.motionDuration; easing.type: Easing.InOutQuad }
    }
    Accessible.role: Accessible.StaticText
    Accessible.name: promptCopy

    Rectangle {
        id: region
        anchors.fill: parent
        anchors.margins: 12
        radius: 0
        color: VovevColor.opacity(VovevColor.opacity(VovevTheme.accent, 0.16), 0.12)
        antialiasing: true
    }

    // The border, dashed 8 on and 5 off, drawn inside the region's edge.
    Shape {
        anchors.fill: region
        antialiasing: true
        ShapePath {
            readonly property real inset: strokeWidth / 2
            strokeColor: VovevTheme.accent
            strokeWidth: 2
            fillColor: "transparent"
            strokeStyle: ShapePath.DashLine
            // In units of the line width.
            dashPattern: [VovevTheme.dropRegionDash[0] / strokeWidth, VovevTheme.dropRegionDash[1] / strokeWidth]
            dashOffset: 0
            capStyle: ShapePath.FlatCap
            joinStyle: ShapePath.MiterJoin
            miterLimit: 10
            startX: inset
            startY: inset
            PathLine { x: region.width - 1; y: 1 }
            PathLine { x: region.width - 1; y: region.height - 1 }
            PathLine { x: 1; y: region.height - 1 }
            PathLine { x: 1; y: 1 }
        }
    }

    Text {
        objectName: "terminalFileDropPrompt"
        anchors.centerIn: region
        width: Math.max(0, region.width - 48)
        text: overlay.promptCopy
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font: FontScale.subtitle
        color: VovevTheme.textPrimaryOnDarkWallpaperIsland
        Accessible.ignored: true
    }
}
