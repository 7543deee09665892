import QtQuick
import QtQuick.Controls.Basic
import Vorlix.Foundation
import Vorlix.UiKit

// One group's header in the pane sidebar: chevron, title, row count, the
// running count and how many of its panes wait for the user (seen also while
// the group is closed); a click asks the owner to collapse or expand the group.
AbstractButton {
    id: header
    required property string title
    required property int count
    required property int runningCount
    required property bool isStale
    required property bool isCollapsed
    property int awaitingCount: 0

    readonly property bool hasWallpaper: WallpaperEnvironment.active
    // A wallpaper in the light scheme: no fill of its own, on the sidebar's
    // dark floor, so the dark scheme's colours (the accent, the highlight) read on it.
    readonly property bool zeroFillOnWallpaper: hasWallpaper && !(parent ? parent.VovevTheme.dark : VovevTheme.dark)
    VovevTheme.scheme: zeroFillOnWallpaper ? VovevTheme.Dark : VovevTheme.Inherit
    readonly property color mutedText: zeroFillOnWallpaper ? VovevTheme.sidebarChromeTextOnWallpaper
        : hasWallpaper ? VovevTheme.textMutedOnWallpaper : VovevTheme.textMuted
    readonly property bool isPressed: pressed
    // What a title keeps before the waiting count gives way (about eight letters).
    readonly property real titleFloor: 64

    objectName: "groupHeader"
    implicitHeight: row.implicitHeight + 12
    opacity: isStale ? 0.5 : 1.0
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onEnterPressed: if (enabled) clicked()
    Accessible.role: Accessible.Button
    Accessible.onPressAction: if (enabled) clicked()
    Accessible.name: LanguageManager.fill(qsTr(isCollapsed ? "terminal_viewer.sidebar.group_collapsed" : "terminal_viewer.sidebar.group_expanded"),
        [title, count])
    Accessible.description: awaitingCount >= 1
        ? LanguageManager.fill(qsTr("terminal_viewer.sidebar.awaiting_count"), [awaitingCount]) : ""

    background: Item {
        WallpaperAdaptiveSurface {
            anchors.fill: parent
            visible: header.hasWallpaper && !header.zeroFillOnWallpaper
            tint: VovevTheme.panel
            tintOpacity: header.isPressed ? 0.92 : 0.75
            cornerRadius: 0
            sheen: true
            lightRole: "sidebarBand"
            Behavior on tintOpacity { NumberAnimation { duration: VovevTheme.motionDuration; easing.type: Easing.InOutQuad } }
        }
        Rectangle {
            anchors.fill: parent
            visible: !header.hasWallpaper
            color: VovevTheme.flatChromeFill
        }
        FocusRing { shown: header.visualFocus }
    }

    contentItem: Item {
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6

            // Room for the title and the waiting count once the chevron, the
            // count and the running count have theirs.
            readonly property real shared: Math.max(0, width - chevron.width - countText.implicitWidth
                - (runningText.visible ? runningText.implicitWidth + spacing : 0) - 2 * spacing
                - (awaitingText.visible ? spacing : 0))

            SymbolIcon {
                id: chevron
                objectName: "groupChevron"
                name: "chevron.right"
                size: FontScale.micro.pixelSize
                font.weight: FontScale.micro.weight
                color: header.mutedText
                rotation: header.isCollapsed ? 0 : 90
                anchors.verticalCenter: parent.verticalCenter
                Behavior on rotation { NumberAnimation { duration: VovevTheme.motionDuration; easing.type: Easing.InOutQuad } }
            }
            Text {
                id: titleText
                objectName: "groupTitle"
                text: OutsideName.shown(header.title).toUpperCase()
                textFormat: Text.PlainText
                font.family: FontScale.captionSemibold.family
                font.pixelSize: FontScale.captionSemibold.pixelSize
                font.weight: FontScale.captionSemibold.weight
                font.letterSpacing: 0.4
                color: header.mutedText
                elide: Text.ElideRight
                maximumLineCount: 1
                // Gives up width before the counts do; the waiting count
                // shortens first while the title keeps its first letters.
                width: Math.min(implicitWidth, Math.max(Math.min(implicitWidth, header.titleFloor, row.shared),
                    row.shared - (awaitingText.visible ? awaitingText.implicitWidth : 0)))
                anchors.verticalCenter: parent.verticalCenter
                Accessible.ignored: true
            }
            Text {
                id: countText
                objectName: "groupCount"
                text: "(" + header.count + ")"
                textFormat: Text.PlainText
                font: FontScale.caption
                color: header.mutedText
                anchors.verticalCenter: parent.verticalCenter
                Accessible.ignored: true
            }
            Text {
                id: runningText
                objectName: "groupRunningCount"
                visible: header.runningCount >= 1
                text: LanguageManager.fill(qsTr("macos.terminal.running_count"), [header.runningCount])
                textFormat: Text.PlainText
                font.pixelSize: 10
                font.weight: Font.Medium
                color: VovevTheme.accent
                anchors.verticalCenter: parent.verticalCenter
                Accessible.ignored: true
            }
            Text {
                id: awaitingText
                objectName: "groupAwaitingCount"
                visible: header.awaitingCount >= 1
                text: LanguageManager.fill(qsTr("terminal_viewer.sidebar.awaiting_count"), [header.awaitingCount])
                textFormat: Text.PlainText
                font.pixelSize: 10
                font.weight: Font.DemiBold
                color: VovevTheme.accent
                elide: Text.ElideRight
                width: Math.min(implicitWidth, Math.max(0, row.shared - titleText.width))
                anchors.verticalCenter: parent.verticalCenter
                Accessible.ignored: true
            }
        }
    }

    // The state fill over everything, text included, and the top highlight.
    Rectangle {
        objectName: "groupStateFill"
        anchors.fill: parent
        color: header.isPressed ? VovevTheme.pressedFill : header.hovered ? VovevTheme.hoverFill : "transparent"
        Behavior on color { ColorAnimation { duration: VovevTheme.motionDuration } }
    }
    Rectangle {
        anchors.top: parent.top
        width: parent.width
        height: 1
        color: VovevTheme.edgeHighlight
    }
}
