import QtQuick
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Routing

// One agent kind in a team's rules card: its dot and name, on or off, its
// weight and the highest difficulty it takes.
RowLayout {
    id: row
    required property string kind
    required property string label
    required property bool isEnabled
    required property var weight
    required property string difficultyLabelKey

    objectName: "routing-team-rule-" + kind
    spacing: 8

    RoutingKindMark {
        kind: row.kind
        dot: true
        active: row.isEnabled
    }
    Text {
        Layout.fillWidth: true
        text: row.label
        textFormat: Text.PlainText
        font: FontScale.subtitle
        color: row.isEnabled ? VovevTheme.textPrimary : VovevTheme.textMuted
        Accessible.name: text
    }
    Text {
        text: qsTr(row.isEnabled ? "Enabled" : "Off")
        textFormat: Text.PlainText
        font: FontScale.captionSemibold
        color: row.isEnabled ? VovevTheme.statusOk : VovevTheme.textMuted
        Accessible.name: text
    }
    Text {
        Layout.preferredWidth: 75
        horizontalAlignment: Text.AlignRight
        text: LanguageManager.fill(qsTr("macos.routing.weight"), [Number(row.weight)])
        textFormat: Text.PlainText
        font: FontScale.caption
        color: VovevTheme.textMuted
        Accessible.name: text
    }
    Text {
        Layout.preferredWidth: 90
        horizontalAlignment: Text.AlignRight
        text: LanguageManager.fill(qsTr("macos.routing.up_to"), [qsTr(row.difficultyLabelKey)])
        textFormat: Text.PlainText
        font: FontScale.caption
        color: VovevTheme.textMuted
        Accessible.name: text
    }
}
