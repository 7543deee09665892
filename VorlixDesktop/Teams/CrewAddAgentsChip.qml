import QtQuick
import QtQuick.Controls.Basic
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Teams

// The header's "add agents" control: two agents for a group, two workers for
// a team.
GlassButton {
    id: chip
    required property CrewControlPage page
    required property string crewId
    required property string project
    required property bool isAgentGroup
    readonly property bool busy: page.manager !== null && page.manager.addingWorkersCrewId === crewId


    HeldPlace { id: place; item: chip }

    objectName: "crew-add-agents-chip-" + crewId
    Accessible.name: LanguageManager.fill(qsTr("macos.crew.add_two_agents"), [project])
    Accessible.description: AccessibleIdentifiers.describe(objectName)
    kind: GlassButtonStyle.Quiet
    rowControl: GlassButtonStyle.TextRowControl
    text: busy ? "…" : qsTr("macos.crew_control_view.add_agents")
    enabled: page.manager !== null && (isAgentGroup ? !page.manager.mutationInFlight : page.manager.addingWorkersCrewId === "")
    onPressed: place.pressStarted()
    onClicked: if (place.takePress()) page.addAgents(crewId)
    HoverHandler { id: hover }
    PlainToolTip {
        visible: hover.hovered
        text: qsTr("macos.crew_control_view.add_2_agents_to_this_team_even_counts")
    }
}
