import QtQuick
import Vorlix.UiKit
import Vorlix.TerminalViewer

// Where a pane is: its id and tmux location, with its team after a middle
// dot, on a chip capsule; or, `identityOnly`, the bare pane id. The text is
// cut at the tail when the chip is given less than its width. Carries the
// copy-pane-id menu.
Item {
    id: chip
    objectName: "paneLocationChip"

    property string crewId
    property string paneId
    property string paneLocation
    property color foreground: VovevTheme.textMuted
    property bool compact: false
    property bool identityOnly: false

    readonly property string chipText: PaneBadgeRules.locationChipText(crewId, paneId, paneLocation, identityOnly)
    // An identity-only chip shows even for an empty id (an empty capsule).
    readonly property bool shown: identityOnly || chipText.length > 0

    implicitWidth: shown ? label.implicitWidth + 12 : 0
    implicitHeight: shown ? label.implicitHeight + 6 : 0
    Accessible.role: Accessible.StaticText
    Accessible.name: chipText
    Accessible.ignored: !shown

    BadgeCapsule {
        visible: chip.shown
        fill: VovevTheme.chipFill
    }
    Text {
        id: label
        objectName: "paneLocationText"
        x: 6
        width: Math.max(0, chip.width - 12)
        anchors.verticalCenter: parent.verticalCenter
        visible: chip.shown
        text: chip.chipText
        textFormat: Text.PlainText
        font: chip.compact ? FontScale.micro : FontScale.footnote
        color: chip.foreground
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    CopyPaneIdMenu {
        anchors.fill: parent
        paneId: chip.paneId
    }
}
