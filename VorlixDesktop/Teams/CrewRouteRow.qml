import QtQuick
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Teams

// Hands a task to an agent team: a link that opens the editor (task id and an
// optional brief), Route and Cancel. One editor is open at a time.
ColumnLayout {
    id: route
    required property CrewControlPage page
    required property string crewId
    readonly property bool open: page.routeEditor.routingCrewId === crewId


    spacing: 6

    GlassLinkButton {
        objectName: "crew-route-open-" + route.crewId
        visible: !route.open
        font: FontScale.caption
        text: SymbolGlyphs.glyph("arrow.turn.down.right") + " " + qsTr("macos.crew_control_view.route_a_task_to_this_agent_team")
        Accessible.name: qsTr("macos.crew_control_view.route_a_task_to_this_agent_team")
        onClicked: route.page.routeEditor.openRoute(route.crewId)
    }
    ColumnLayout {
        visible: route.open
        Layout.topMargin: 4
        Layout.fillWidth: true
        spacing: 6
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            CrewTextField {
                objectName: "crew-route-task-" + route.crewId
                Layout.preferredWidth: 130
                textFont: FontScale.caption
                topPadding: 5
                bottomPadding: 5
                leftPadding: 8
                rightPadding: 8
                placeholderText: qsTr("macos.crew_control_view.task_id")
                text: route.page.routeEditor.routeTaskId
                onTextEdited: route.page.routeEditor.routeTaskId = text
            }
            CrewTextField {
                objectName: "crew-route-brief-" + route.crewId
                Layout.fillWidth: true
                textFont: FontScale.caption
                topPadding: 5
                bottomPadding: 5
                leftPadding: 8
                rightPadding: 8
                placeholderText: qsTr("macos.crew_control_view.brief_optional")
                text: route.page.routeEditor.routeBrief
                onTextEdited: route.page.routeEditor.routeBrief = text
            }
        }
        RowLayout {
            spacing: 8
            GlassButton {
                objectName: "crew-route-submit-" + route.crewId
                kind: GlassButtonStyle.Prominent
                text: qsTr("macos.crew_control_view.route")
                enabled: route.page.routeEditor.canRoute
                onClicked: route.page.routeEditor.submitRoute()
            }
            GlassButton {
                objectName: "crew-route-cancel-" + route.crewId
                kind: GlassButtonStyle.Quiet
                text: qsTr("macos.crew_control_view.cancel")
                onClicked: route.page.routeEditor.cancelRoute()
            }
        }
    }
}
