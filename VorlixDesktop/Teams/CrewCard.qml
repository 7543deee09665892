import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Routing
import Vorlix.TerminalViewer
import Vorlix.Teams

// One agent team or agent group of the roster: a header row (status dot,
// name, kind, the facts that fit the width, add agents, rename, remove or
// close) and, while expanded, its body: for a team the manager, the workers,
// add agents, task routing; for a group its panes and when it was made.
Item {
    id: card
    required property CrewControlPage page
    required property string crewId
    required property string shownName
    required property string project
    required property bool isAgentGroup
    required property string managerPaneId
    required property string managerModel
    required property CrewMemberListModel members
    required property int memberCount
    required property int workerCount
    required property int workingCount
    required property int idleCount
    required property bool atWork
    required property string createdText
    required property bool expanded

    readonly property string density: page.headerDensity
    readonly property bool compact: density === "minimal"
    readonly property bool hovered: headerHover.hovered
    // Teams go by project: every team of a project being removed shows it.
    readonly property bool removing: page.manager !== null && page.manager.removingCrewIds.indexOf(crewId) >= 0


    // A card that just slid under the pointer takes no press.
    HeldPlace { id: place; item: card }

    objectName: "crew-card-" + crewId
    implicitHeight: column.implicitHeight

    VovevCard { anchors.fill: parent }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 0

        // Header row.
        RowLayout {
            id: header
            Layout.fillWidth: true
            Layout.minimumHeight: 44
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            spacing: 8
            HoverHandler { id: headerHover }

            // The toggle: one accessible button for the whole left part.
            AbstractButton {
                id: toggle
                objectName: "crew-toggle-" + card.crewId
                Layout.fillWidth: true
                Layout.fillHeight: true
                Accessible.role: Accessible.Button
                Accessible.name: LanguageManager.fill(qsTr("macos.crew.accessibility_summary"),
                                        [TextBounds.name(OutsideName.shown(card.shownName)), card.expanded ? qsTr("macos.crew.expanded") : qsTr("macos.crew.collapsed"), card.memberCount])
                Accessible.description: card.expanded ? qsTr("macos.crew.toggle_collapse") : qsTr("macos.crew.toggle_expand")
                Accessible.onPressAction: clicked()
                onClicked: card.page.toggleExpanded(card.crewId)
                background: Item { FocusRing { shown: toggle.visualFocus } }
                contentItem: RowLayout {
                    spacing: 8
                    SymbolIcon {
                        Layout.preferredWidth: 12
                        name: card.expanded ? "chevron.down" : "chevron.right"
                        size: 10
                        font.weight: Font.DemiBold
                        color: VovevTheme.textMuted
                    }
                    Rectangle {
                        width: 7
                        height: 7
                        radius: 3.5
                        color: card.atWork ? VovevTheme.statusOk : VovevTheme.textMuted
                    }
                    Text {
                        objectName: "crew-title-" + card.crewId
                        // As wide as the name up to what the row can spare; shorter, it elides.
                        Layout.fillWidth: true
                        Layout.minimumWidth: 40
                        Layout.maximumWidth: Math.ceil(implicitWidth)
                        Layout.preferredWidth: Math.ceil(implicitWidth)
                        text: OutsideName.shown(card.shownName)
                        textFormat: Text.PlainText
                        font: FontScale.subtitle
                        color: VovevTheme.textPrimary
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        Accessible.ignored: true
                        HoverHandler { id: titleHover }
                        LazyToolTip {
                            shown: titleHover.hovered
                            text: OutsideName.shown(card.shownName)
                        }
                    }
                    SymbolIcon {
                        name: card.isAgentGroup ? "square.grid.2x2.fill" : "person.3.fill"
                        size: 12
                        color: VovevTheme.accent
                    }
                    CrewChip {
                        visible: !card.compact
                        text: card.isAgentGroup ? qsTr("Group") : qsTr("Team")
                        Accessible.ignored: true
                    }
                    Row {
                        visible: card.density === "wide"
                        Layout.leftMargin: 4
                        spacing: 6
                        CrewCountBadge {
                            visible: card.workingCount >= 1
                            text: LanguageManager.fill(qsTr("crew.summary.working"), [card.workingCount])
                            tint: VovevTheme.statusOk
                            Accessible.ignored: true
                        }
                        CrewCountBadge {
                            visible: card.idleCount >= 1
                            text: LanguageManager.fill(qsTr("crew.summary.idle"), [card.idleCount])
                            tint: VovevTheme.textMuted
                            Accessible.ignored: true
                        }
                    }
                    Text {
                        objectName: "crew-manager-" + card.crewId
                        visible: (card.density === "wide" || card.density === "medium") && card.managerPaneId !== ""
                        Layout.fillWidth: true
                        // Whole where the row has room (the team's name gives way first), else cut at its end.
                        Layout.minimumWidth: Math.min(Math.ceil(implicitWidth), 220)
                        text: card.managerModel === "" ? LanguageManager.fill(qsTr("crew.card.manager_summary_bare"), [card.managerPaneId])
                                                        : LanguageManager.fill(qsTr("macos.crew.manager_summary"), [card.managerPaneId, card.managerModel])
                        textFormat: Text.PlainText
                        font: FontScale.caption
                        color: VovevTheme.textMuted
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        Accessible.ignored: true
                        CopyPaneIdMenu {
                            anchors.fill: parent
                            paneId: card.managerPaneId
                        }
                    }
                    Item { Layout.fillWidth: true; Layout.minimumWidth: 8 }
                }
            }

            // Add agents: the chip, or for an expanded team the body's row. Its
            // place keeps one width whether the chip shows or not, as wide as
            // the chip in a language whose words are longer (the left part
            // gives way).
            Item {
                visible: !card.compact || !(card.expanded && !card.isAgentGroup)
                Layout.preferredWidth: card.compact ? chip.implicitWidth : Math.max(136, Math.ceil(chip.implicitWidth))
                Layout.preferredHeight: 28
                CrewAddAgentsChip {
                    id: chip
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: card.isAgentGroup || !card.expanded
                    page: card.page
                    crewId: card.crewId
                    project: card.project
                    isAgentGroup: card.isAgentGroup
                }
            }
            GlassButton {
                id: more
                objectName: "crew-more-" + card.crewId
                kind: GlassButtonStyle.Quiet
                rowControl: GlassButtonStyle.IconRowControl
                iconName: "ellipsis"
                text: qsTr("crew.more")
                onClicked: moreMenu.popup(more, 0, more.height)
                LazyMenu {
                    id: moreMenu
                    menu: VorlixMenu {
                        MenuItem {
                            objectName: "crew-rename-" + card.crewId
                            text: card.isAgentGroup ? qsTr("Rename group") : qsTr("Rename team")
                            Accessible.name: text
                            Accessible.onPressAction: triggered()
                            onTriggered: card.page.confirmations.askRename(card.crewId)
                        }
                    }
                }
            }
            GlassButton {
                id: removeButton
                objectName: "crew-remove-" + card.crewId
                Accessible.description: AccessibleIdentifiers.describe(objectName)
                kind: GlassButtonStyle.Quiet
                rowControl: GlassButtonStyle.IconRowControl
                iconName: card.removing ? "ellipsis" : "trash"
                enabled: !card.removing && (card.isAgentGroup ? card.page.confirmations.canConfirmGroupClose : card.page.confirmations.canConfirmRemove)
                text: card.isAgentGroup ? qsTr("Close group") : LanguageManager.fill(qsTr("macos.crew.remove_team"), [TextBounds.name(OutsideName.shown(card.project))])
                onPressed: place.pressStarted()
                onClicked: if (place.takePress()) card.page.confirmations.askRemove(card.crewId)
                HoverHandler { id: removeHover }
                LazyToolTip {
                    shown: removeHover.hovered
                    text: removeButton.text
                }
            }
        }

        // Body: made while the card is open (a closed card makes none of it).
        Loader {
            active: card.expanded
            visible: active
            Layout.fillWidth: true
            sourceComponent: Rectangle {
                implicitHeight: body.implicitHeight + 16
                color: VovevTheme.hoverFill
                border.width: 1
                border.color: VovevTheme.hairline
                ColumnLayout {
                    id: body
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 12
                    anchors.topMargin: 8
                    spacing: 0

                    // A team: its manager, its workers, add agents and routing; a
                    // group: its panes.
                    RowLayout {
                        visible: !card.isAgentGroup
                        Layout.bottomMargin: 6
                        spacing: 9
                        SymbolIcon { name: "crown.fill"; size: 12; color: VovevTheme.accent }
                        Text {
                            text: qsTr("Manager") + " \u00B7 " + card.managerPaneId
                            textFormat: Text.PlainText
                            font: FontScale.caption
                            color: VovevTheme.textPrimary
                            Accessible.role: Accessible.StaticText
                            Accessible.name: TextBounds.name(text)
                        }
                        CrewChip {
                            visible: card.managerModel !== ""
                            text: card.managerModel
                        }
                    }
                    Text {
                        visible: !card.isAgentGroup && card.workerCount === 0
                        Layout.bottomMargin: 6
                        text: qsTr("macos.crew_control_view.no_workers_manager_only")
                        textFormat: Text.PlainText
                        font: FontScale.caption
                        color: VovevTheme.textMuted
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    // The team's workers or the group's panes: however many,
                    // a few rows' height shows and the rest scroll within it;
                    // only the rows in sight are made.
                    BoundedListView {
                        id: memberList
                        objectName: "crew-members-" + card.crewId
                        visible: card.expanded && count > 0
                        maximumHeight: 360
                        topMargin: 4
                        bottomMargin: 4
                        spacing: 8
                        model: card.expanded ? card.members : null
                        delegate: card.isAgentGroup ? groupMemberRow : teamMemberRow
                    }
                    Component {
                        id: teamMemberRow
                        CrewMemberRow {
                            width: memberList.width
                            page: card.page
                            crewId: card.crewId
                        }
                    }
                    Component {
                        id: groupMemberRow
                        CrewGroupMemberRow { width: memberList.width }
                    }
                    CrewAddAgentsRow {
                        visible: !card.isAgentGroup
                        page: card.page
                        crewId: card.crewId
                    }
                    CrewRouteRow {
                        visible: !card.isAgentGroup
                        Layout.fillWidth: true
                        Layout.topMargin: 6
                        page: card.page
                        crewId: card.crewId
                    }
                    // The team project's routing rules, read while the card is open.
                    Loader {
                        objectName: "crewRoutingSectionLoader"
                        active: card.expanded && !card.isAgentGroup && card.project !== ""
                        visible: active
                        Layout.fillWidth: true
                        Layout.topMargin: 10
                        sourceComponent: CrewRoutingSection { project: card.project }
                    }

                    // A group: when it was made.
                    Text {
                        visible: card.isAgentGroup && card.createdText !== ""
                        Layout.topMargin: 4
                        text: card.createdText
                        textFormat: Text.PlainText
                        font: FontScale.micro
                        color: VovevTheme.textMuted
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
        }
    }
}
