import QtQuick
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.TerminalViewer
import Vorlix.Teams

// One pane of an agent team: its id, state, model and tag, its task and
// context, and Stop, which marks its task done (disabled while that runs).
RowLayout {
    id: row
    required property CrewControlPage page
    required property string crewId
    required property string paneId
    required property bool showsPill
    required property string pillLabel
    required property int pillTone
    required property string pillTooltip
    required property string model
    required property bool hasModel
    required property string tagLabel
    required property string task
    required property bool hasTask
    required property bool contextAvailable
    required property int contextTone
    required property string contextFigure
    required property real contextFill
    required property string contextTooltip

    readonly property string density: page.rowDensity
    HeldPlace { id: place; item: row }
    readonly property bool stopping: page.manager !== null && page.manager.stoppingPaneIds.indexOf(paneId) >= 0


    objectName: "crew-member-" + paneId
    spacing: 9

    RowLayout {
        spacing: 9
        Text {
            Layout.minimumWidth: 36
            text: row.paneId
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
        CrewChip {
            visible: (row.density === "wide" || row.density === "medium") && row.hasModel
            text: row.model
        }
        CrewChip {
            visible: row.density === "wide" && row.tagLabel !== ""
            text: row.tagLabel
        }
    }
    Text {
        id: taskText
        visible: row.density !== "minimal"
        Layout.minimumWidth: 44
        Layout.fillWidth: true
        text: row.hasTask ? row.task : qsTr("crew.task.none")
        textFormat: Text.PlainText
        font: FontScale.footnote
        color: VovevTheme.textMuted
        elide: Text.ElideRight
        maximumLineCount: 1
        Accessible.role: Accessible.StaticText
        Accessible.name: TextBounds.name(text)
        HoverHandler { id: taskHover }
        LazyToolTip {
            shown: taskHover.hovered && row.hasTask
            text: row.task
        }
    }
    Item {
        visible: row.density === "minimal"
        Layout.fillWidth: true
        Layout.minimumWidth: 8
    }
    CrewContextBar {
        available: row.contextAvailable
        tone: row.contextTone
        figure: row.contextFigure
        fill: row.contextFill
        tooltip: row.contextTooltip
    }
    GlassButton {
        objectName: "crew-stop-" + row.paneId
        Accessible.description: AccessibleIdentifiers.describe(objectName, qsTr("macos.crew_control_view.mark_this_member_s_in_flight_task_done"))
        kind: GlassButtonStyle.Quiet
        compact: true
        text: qsTr("macos.crew_control_view.stop")
        enabled: !row.stopping
        onPressed: place.pressStarted()
        onClicked: if (place.takePress()) row.page.stop(row.crewId, row.paneId)
        HoverHandler { id: stopHover }
        LazyToolTip {
            shown: stopHover.hovered
            text: qsTr("macos.crew_control_view.mark_this_member_s_in_flight_task_done")
        }
    }
}
