import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Routing

// One skill on the skills page: its name and summary (and, for a skill the
// app writes, its triggers), a badge when it is missing or outdated, and an
// actions menu: Install or Reinstall, and Reveal in the file manager.
Item {
    id: card
    required property SkillsStore store
    required property string skillId
    required property string displayName
    required property string summary
    required property string triggers
    required property bool isInstalled
    required property string badge
    required property string actionTitle
    required property string actionSymbol
    required property bool actionEnabled


    objectName: "skill-card-" + skillId
    implicitHeight: row.implicitHeight + 14
    Layout.fillWidth: true

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 10

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                text: OutsideName.shown(qsTr(card.displayName))
                textFormat: Text.PlainText
                font: FontScale.subtitle
                color: VovevTheme.textPrimary
                Accessible.name: text
            }
            Text {
                Layout.fillWidth: true
                text: qsTr(card.summary)
                textFormat: Text.PlainText
                font: FontScale.bodyRegular
                color: VovevTheme.textMuted
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                Accessible.name: text
            }
            Text {
                Layout.fillWidth: true
                visible: card.triggers !== ""
                text: card.triggers
                textFormat: Text.PlainText
                font: FontScale.mono
                color: VovevTheme.textMuted
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        Row {
            objectName: "skill-badge-" + card.skillId
            visible: card.badge !== ""
            spacing: 4
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "exclamationmark.circle.fill"
                size: 11
                color: VovevTheme.statusWarn
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: card.badge === "" ? "" : qsTr(card.badge)
                textFormat: Text.PlainText
                font: FontScale.captionSemibold
                color: VovevTheme.statusWarn
                Accessible.name: text
            }
        }
        Button {
            id: actions
            objectName: "skill-actions-" + card.skillId
            implicitWidth: 24
            implicitHeight: 24
            flat: true
            padding: 0
            text: qsTr("Skill actions")
            Accessible.name: text + " " + qsTr(card.displayName)
            Accessible.onPressAction: clicked()
            onClicked: menu.open()
            background: Rectangle {
                radius: 4
                color: actions.hovered ? VovevTheme.hoverFill : "transparent"
                FocusRing { shown: actions.visualFocus }
            }
            contentItem: SymbolIcon {
                name: "ellipsis"
                size: 13
                color: VovevTheme.textPrimary
            }
            LazyToolTip {
                shown: actions.hovered && !menu.opened
                text: actions.text
            }
            LazyMenu {
                id: menu
                menu: VorlixMenu {
                    objectName: "skill-menu-" + card.skillId
                    y: actions.height
                    MenuItem {
                        id: installItem
                        objectName: "skill-install-" + card.skillId
                        text: qsTr(card.actionTitle)
                        enabled: card.actionEnabled
                        Accessible.name: text
                        Accessible.onPressAction: if (enabled) triggered()
                        // The menu that just opened under a double click takes no press.
                        HeldPlace { id: installPlace; item: installItem }
                        onPressed: installPlace.pressStarted()
                        onTriggered: if (installPlace.takePress()) card.store.installSkill(card.skillId)
                    }
                    MenuItem {
                        objectName: "skill-reveal-" + card.skillId
                        text: qsTr("routing.skills.reveal_in_file_manager")
                        enabled: card.isInstalled || card.store.skillsFolderExists
                        Accessible.name: text
                        Accessible.onPressAction: if (enabled) triggered()
                        onTriggered: card.store.revealSkill(card.skillId)
                    }
                }
            }
        }
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 0.5
        color: VovevColor.opacity(VovevTheme.hairline, 0.55)
    }
}
