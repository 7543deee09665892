import QtQuick
import Vorlix.Foundation
import Vorlix.UiKit

// The line of tags under a pane row's label: the pane id, its location when
// asked for and known, the takeover, agent and model tags and the running
// state. Plain texts from the roster.
Row {
    id: tags
    required property string paneId
    required property string paneLocation
    required property bool includeCoordinate
    required property bool isTakeoverParked
    required property string agentKind
    required property string modelLabel
    required property bool isRunning
    required property string statusCaption
    required property bool emphasised
    required property color foreground

    readonly property string location: paneLocation.trim()
    spacing: 3

    component Tag: Text {
        textFormat: Text.PlainText
        font.family: FontScale.micro.family
        font.pixelSize: FontScale.micro.pixelSize
        font.weight: FontScale.micro.weight
        color: tags.foreground
        elide: Text.ElideRight
        maximumLineCount: 1
        Accessible.ignored: true
    }

    Tag { objectName: "tagPaneId"; text: tags.paneId }
    Tag {
        objectName: "tagLocation"
        visible: tags.includeCoordinate && tags.location !== ""
        text: "· " + tags.location
    }
    Tag {
        objectName: "tagTakeover"
        visible: tags.isTakeoverParked
        text: "· ⇄"
    }
    Tag {
        objectName: "tagAgent"
        visible: tags.agentKind !== "" && tags.agentKind !== "unknown" && tags.agentKind !== "shell"
        text: "· " + tags.agentKind
    }
    Tag {
        objectName: "tagModel"
        visible: tags.modelLabel !== ""
        text: "· " + tags.modelLabel
    }
    Tag {
        objectName: "tagStatus"
        text: "· " + tags.statusCaption
        color: tags.isRunning ? VovevTheme.running : tags.foreground
        font.weight: tags.emphasised ? Font.Bold : FontScale.micro.weight
    }
}
