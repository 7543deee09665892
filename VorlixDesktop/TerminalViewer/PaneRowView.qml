import QtQuick
import QtQuick.Controls.Basic
import Vorlix.UiKit
import Vorlix.Routing

// One pane in the sidebar: avatar, label, parent chip and a line of identity
// tags (with "Waiting on you" while its agent waits), on the selection fill. The owner selects the pane on a click; the
// whole row, paddings included, takes it.
AbstractButton {
    id: rowView
    required property string paneId
    required property string label
    required property string parentChip
    required property bool isRunning
    required property bool isStale
    required property string statusCaption
    required property string agentKind
    required property string avatarKind
    required property string modelLabel
    required property string modelReason
    required property string paneLocation
    required property bool isManager
    required property bool isTakeoverParked
    required property bool isSelected
    property bool isAwaiting: false

    readonly property bool hasWallpaper: WallpaperEnvironment.active
    // A wallpaper in the light scheme: on the sidebar's dark floor, so the
    // dark scheme's colours (the accent, the badges) read on it.
    readonly property bool zeroFillOnWallpaper: hasWallpaper && !(parent ? parent.VovevTheme.dark : VovevTheme.dark)
    VovevTheme.scheme: zeroFillOnWallpaper ? VovevTheme.Dark : VovevTheme.Inherit
    readonly property color mutedText: zeroFillOnWallpaper ? VovevTheme.sidebarChromeTextOnWallpaper
        : hasWallpaper ? VovevTheme.textMutedOnWallpaper : VovevTheme.textMuted
    readonly property color primaryText: zeroFillOnWallpaper ? VovevTheme.sidebarChromeTextOnWallpaper
        : hasWallpaper ? VovevTheme.textPrimaryOnWallpaper : VovevTheme.textPrimary
    // Selected: a light tint (its edge marks it), under which the row's texts still read.
    readonly property color rowFill: isSelected ? VovevColor.opacity(VovevTheme.accent, 0.22)
        : hovered ? (hasWallpaper ? Qt.rgba(1, 1, 1, 0.14) : VovevTheme.hoverFill) : "transparent"
    readonly property real chipFloor: WallpaperEnvironment.luminance === undefined ? 0
        : Math.max(0, Math.min(1, WallpaperSurfaceTokens.islandScrimCrossover(WallpaperEnvironment.luminance) + 0.2
                                   - WallpaperSurfaceTokens.islandScrimCrossover(1.0)))
    readonly property color chipFill: zeroFillOnWallpaper
        ? Qt.rgba(0, 0, 0, WallpaperEnvironment.luminance === undefined ? 0.2
                  : WallpaperSurfaceTokens.scaledTint(0.2, chipFloor, WallpaperPreferences.transparency))
        : hasWallpaper ? VovevTheme.wallpaperChipFill : VovevTheme.chipFill

    objectName: "paneRow-" + paneId
    implicitHeight: 58
    leftInset: 6
    rightInset: 6
    leftPadding: 14
    rightPadding: 14
    topPadding: 2
    bottomPadding: 2
    opacity: isStale ? 0.45 : 1.0
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onEnterPressed: if (enabled) clicked()
    checkable: false
    Accessible.role: Accessible.Button
    Accessible.onPressAction: if (enabled) clicked()
    // Rows of one team share a label ("Claude · alpha"): the name adds the
    // manager's role and the pane's id, which tell them apart, and the
    // waiting state, as urgent as the badge shows it.
    Accessible.name: [TextBounds.name(OutsideName.shown(label)), isManager ? qsTr("Manager") : "", paneId,
                      isAwaiting ? qsTr("terminal_viewer.sidebar.awaiting") : ""].filter(part => part !== "").join(", ")
    Accessible.description: AccessibleIdentifiers.describe("pane-row-primary-" + paneId)
    Accessible.selected: isSelected

    background: Item {
        Rectangle {
            objectName: "rowFill"
            anchors.fill: parent
            color: rowView.rowFill
            border.width: 1
            border.color: rowView.isSelected
                ? VovevColor.opacity(VovevTheme.accent, rowView.hasWallpaper ? 0.75 : 0.45) : "transparent"
            Behavior on color { ColorAnimation { duration: VovevTheme.motionDuration } }
        }
        Rectangle {
            objectName: "selectionBar"
            visible: rowView.isSelected
            x: 2
            y: 7
            width: 3
            height: parent.height - 14
            radius: 1.5
            color: VovevTheme.accent
        }
        FocusRing { shown: rowView.visualFocus }
    }

    contentItem: Column {
        spacing: 0
        Item {
            width: parent.width
            height: 30
            AgentAvatarView {
                id: avatarView
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                label: rowView.label
                kind: rowView.avatarKind
                isRunning: rowView.isRunning
                isManager: rowView.isManager
                size: 26
            }
            Text {
                objectName: "pane-row-primary-" + rowView.paneId
                anchors.left: avatarView.right
                anchors.leftMargin: 10
                anchors.right: chip.visible ? chip.left : parent.right
                anchors.rightMargin: chip.visible ? 10 : 0
                anchors.verticalCenter: parent.verticalCenter
                text: OutsideName.shown(rowView.label)
                textFormat: Text.PlainText
                font: FontScale.body
                color: rowView.isRunning ? rowView.primaryText : rowView.mutedText
                elide: Text.ElideRight
                maximumLineCount: 1
                Accessible.ignored: true
            }
            Rectangle {
                id: chip
                objectName: "parentChip"
                visible: rowView.parentChip !== ""
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(chipText.implicitWidth + 8, parent.width * 0.4)
                height: chipText.implicitHeight + 8
                color: rowView.chipFill
                Text {
                    id: chipText
                    anchors.fill: parent
                    anchors.margins: 4
                    text: OutsideName.shown(rowView.parentChip)
                    textFormat: Text.PlainText
                    font: FontScale.micro
                    color: rowView.mutedText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    Accessible.ignored: true
                }
            }
        }
        Item {
            id: tagLine
            width: parent.width
            height: withCoordinate.implicitHeight
            clip: true
            readonly property bool coordinateFits: withCoordinate.implicitWidth <= width
            PaneIdentityTags {
                id: withCoordinate
                objectName: "identityTags"
                visible: tagLine.coordinateFits
                paneId: rowView.paneId
                paneLocation: rowView.paneLocation
                includeCoordinate: true
                isTakeoverParked: rowView.isTakeoverParked
                agentKind: rowView.agentKind
                modelLabel: rowView.modelLabel
                modelReason: rowView.modelReason
                isRunning: rowView.isRunning
                statusCaption: rowView.statusCaption
                emphasised: rowView.isSelected || rowView.hovered
                // On the selected row's tint the muted colour reads too faint.
                foreground: rowView.isSelected ? rowView.primaryText : rowView.mutedText
                isAwaiting: rowView.isAwaiting
            }
            PaneIdentityTags {
                objectName: "identityTagsCompact"
                visible: !tagLine.coordinateFits
                paneId: rowView.paneId
                paneLocation: rowView.paneLocation
                includeCoordinate: false
                isTakeoverParked: rowView.isTakeoverParked
                agentKind: rowView.agentKind
                modelLabel: rowView.modelLabel
                modelReason: rowView.modelReason
                isRunning: rowView.isRunning
                statusCaption: rowView.statusCaption
                emphasised: rowView.isSelected || rowView.hovered
                // On the selected row's tint the muted colour reads too faint.
                foreground: rowView.isSelected ? rowView.primaryText : rowView.mutedText
                isAwaiting: rowView.isAwaiting
            }
        }
    }
}
