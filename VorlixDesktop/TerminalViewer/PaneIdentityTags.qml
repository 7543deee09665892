import QtQuick
import Vorlix.Foundation
import Vorlix.UiKit

// The line of tags under a pane row's label: the pane's identity chip, its
// location chip when asked for and known, then the takeover, agent-kind,
// model and status badges, and "Waiting on you" while the pane's agent waits
// for an answer. Each badge draws nothing when it has nothing to say. Plain
// texts from the roster.
Row {
    id: tags
    required property string paneId
    required property string paneLocation
    required property bool includeCoordinate
    required property bool isTakeoverParked
    required property string agentKind
    required property string modelLabel
    required property string modelReason
    required property bool isRunning
    required property string statusCaption
    required property bool emphasised
    required property color foreground
    property bool isAwaiting: false

    readonly property string location: paneLocation.trim()
    spacing: 3

    PaneLocationChip {
        objectName: "tagPaneId"
        anchors.verticalCenter: parent.verticalCenter
        paneId: tags.paneId
        foreground: tags.foreground
        compact: true
    }
    PaneLocationChip {
        objectName: "tagLocation"
        anchors.verticalCenter: parent.verticalCenter
        visible: tags.includeCoordinate && tags.location !== ""
        paneLocation: tags.location
        foreground: tags.foreground
        compact: true
    }
    TakeoverBadge {
        objectName: "tagTakeover"
        anchors.verticalCenter: parent.verticalCenter
        isTakeoverParked: tags.isTakeoverParked
    }
    AgentKindBadge {
        objectName: "tagAgent"
        anchors.verticalCenter: parent.verticalCenter
        kind: tags.agentKind
    }
    ModelBadge {
        objectName: "tagModel"
        anchors.verticalCenter: parent.verticalCenter
        label: tags.modelLabel
        reason: tags.modelReason
    }
    PaneStatusBadge {
        objectName: "tagStatus"
        anchors.verticalCenter: parent.verticalCenter
        isRunning: tags.isRunning
        caption: tags.statusCaption
        isEmphasized: tags.emphasised
    }
    PaneAwaitingBadge {
        objectName: "tagAwaiting"
        anchors.verticalCenter: parent.verticalCenter
        isAwaiting: tags.isAwaiting
        emphasised: tags.emphasised
    }
}
