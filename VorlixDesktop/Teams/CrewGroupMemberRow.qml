import QtQuick
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.TerminalViewer
import Vorlix.Teams

// One pane of an agent group: its kind, state, pane id and model.
RowLayout {
    id: row
    required property string paneId
    required property string title
    required property bool showsPill
    required property string pillLabel
    required property int pillTone
    required property string pillTooltip
    required property string model
    required property bool hasModel

    objectName: "crew-member-" + paneId
    spacing: 9

    Text {
        Layout.minimumWidth: 36
        text: row.title
        textFormat: Text.PlainText
        font: FontScale.mono
        color: VovevTheme.textPrimary
        elide: Text.ElideMiddle
        Accessible.role: Accessible.StaticText
        Accessible.name: TextBounds.name(text)
        CopyPaneIdMenu {
            anchors.fill: parent
            paneId: row.paneId
        }
    }
    CrewStatePill {
        visible: row.showsPill
        label: row.pillLabel
        tone: row.pillTone
        tooltip: row.pillTooltip
    }
    CrewChip { text: row.paneId }
    CrewChip {
        visible: row.hasModel && row.model !== "Shell"
        text: row.model
    }
    Item {
        Layout.fillWidth: true
        Layout.minimumWidth: 8
    }
}
