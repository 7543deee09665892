import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Inbox

// One open decision: a warning bar, its question, its agent and the
// recommended option, its age. Pressing it opens the decision.
AbstractButton {
    id: row
    required property string decisionId
    required property string headline
    required property string agentDisplay
    required property string recommendedKey
    // Worded by the model.
    required property string age
    signal activated()

    objectName: "inbox-decision-" + decisionId
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    implicitHeight: Math.max(44, content.implicitHeight + 8)
    Accessible.role: Accessible.Button
    Accessible.name: TextBounds.name(OutsideName.shown(headline))
    Accessible.description: AccessibleIdentifiers.describe(objectName, meta.text)
    Accessible.onPressAction: activated()
    onClicked: activated()

    background: InboxRowBackground {
        hovered: row.hovered
        unread: false
        animated: true
    }

    contentItem: RowLayout {
        id: content
        spacing: 10
        Rectangle {
            Layout.preferredWidth: 3
            Layout.fillHeight: true
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            color: VovevTheme.statusWarn
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: OutsideName.shown(row.headline)
                textFormat: Text.PlainText
                font: FontScale.body
                color: VovevTheme.textPrimary
                elide: Text.ElideRight
                maximumLineCount: 1
                Accessible.ignored: true
            }
            Text {
                id: meta
                Layout.fillWidth: true
                text: row.recommendedKey === "" ? OutsideName.shown(row.agentDisplay)
                    : OutsideName.shown(row.agentDisplay) + " \u00B7 " + LanguageManager.fill(qsTr("macos.inbox_view.decision_recommended_key"), [row.recommendedKey])
                textFormat: Text.PlainText
                font: FontScale.footnote
                color: VovevTheme.textMuted
                elide: Text.ElideRight
                maximumLineCount: 1
                Accessible.ignored: true
            }
        }
        Text {
            Layout.leftMargin: 8
            objectName: "inbox-decision-age"
            text: row.age
            textFormat: Text.PlainText
            font: FontScale.micro
            color: VovevTheme.textMuted
            Accessible.ignored: true
        }
        SymbolIcon {
            Layout.rightMargin: 10
            name: "chevron.right"
            size: 9
            font.weight: Font.DemiBold
            color: VovevTheme.textMuted
        }
    }
}
