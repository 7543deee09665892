import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Shapes
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Teams

// Grows an expanded team by two agents: a dashed, full-width row.
AbstractButton {
    id: control
    required property CrewControlPage page
    required property string crewId
    readonly property bool busy: page.manager !== null && page.manager.addingWorkersCrewId === crewId


    HeldPlace { id: place; item: control }

    objectName: "crew-add-agents-" + crewId
    Accessible.description: AccessibleIdentifiers.describe(objectName)
    Accessible.name: qsTr("macos.crew_control_view.2_agents") + " " + qsTr("macos.crew_control_view.even_counts_keep_the_two_row_layout")
    Accessible.onPressAction: if (enabled) clicked()
    Layout.fillWidth: true
    Layout.topMargin: 8
    enabled: page.manager !== null && page.manager.addingWorkersCrewId === ""
    hoverEnabled: true
    topPadding: 6
    bottomPadding: 6
    onPressed: place.pressStarted()
    onClicked: if (page.manager && place.takePress()) page.addAgents(crewId)

    contentItem: Item {
        implicitHeight: label.implicitHeight
        Row {
            id: label
            anchors.centerIn: parent
            spacing: 4
            ProgressSpinner {
                visible: control.busy
                running: control.busy
                width: 12
                height: 12
            }
            Text {
                text: qsTr("macos.crew_control_view.2_agents")
                textFormat: Text.PlainText
                font: FontScale.caption
                color: control.enabled ? VovevTheme.textPrimary : VovevTheme.textMuted
            }
            Text {
                text: qsTr("macos.crew_control_view.even_counts_keep_the_two_row_layout")
                textFormat: Text.PlainText
                font: FontScale.caption
                color: VovevTheme.textMuted
            }
        }
    }
    background: Shape {
        ShapePath {
            strokeColor: VovevTheme.textMuted
            strokeWidth: 1
            strokeStyle: ShapePath.DashLine
            dashPattern: [4, 3]
            fillColor: control.hovered ? VovevTheme.hoverFill : "transparent"
            startX: 0.5; startY: 0.5
            PathLine { x: control.width - 0.5; y: 0.5 }
            PathLine { x: control.width - 0.5; y: control.height - 0.5 }
            PathLine { x: 0.5; y: control.height - 0.5 }
            PathLine { x: 0.5; y: 0.5 }
        }
    }
}
