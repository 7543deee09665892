import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Account
import Vorlix.Teams

// The page's header: which machine's teams are shown, the create menu and
// the reload button.
RowLayout {
    id: header
    required property CrewControlPage page
    readonly property bool remote: !ActiveMachineStore.isLocal


    spacing: 12

    SymbolIcon {
        Layout.alignment: Qt.AlignTop
        Layout.topMargin: 2
        name: "person.3.sequence.fill"
        size: 26
        color: VovevTheme.accent
    }
    Column {
        id: texts
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        spacing: 5
        Text {
            objectName: "crewPageTitle"
            width: texts.width
            text: qsTr("macos.settings.tab.agents")
            textFormat: Text.PlainText
            font: FontScale.title
            color: VovevTheme.textPrimary
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            objectName: "crewPageSubtitle"
            width: texts.width
            text: header.remote ? LanguageManager.fill(qsTr("crew.header.subtitle_remote"), [ActiveMachineStore.targetName])
                                : qsTr("crew.header.subtitle_local")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: FontScale.paragraph
            color: VovevTheme.textMuted
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        RowLayout {
            width: texts.width
            spacing: 4
            SymbolIcon {
                objectName: "crewShowingSymbol"
                name: "desktopcomputer"
                // A pictograph drawn at the text's size reads smaller than its letters.
                size: Math.round(showing.font.pixelSize * 1.25)
                color: showing.color
            }
            Text {
                id: showing
                objectName: "crewShowingMachine"
                Layout.fillWidth: true
                text: LanguageManager.fill(qsTr("macos.crew.showing_machine"), [header.remote ? ActiveMachineStore.targetName : qsTr("macos.crew.this_mac")])
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: FontScale.captionSemibold
                color: header.remote ? VovevTheme.accent : VovevTheme.textMuted
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
    GlassButton {
        id: create
        objectName: "crew-control-create"
        Accessible.description: AccessibleIdentifiers.describe(objectName)
        Layout.alignment: Qt.AlignTop
        kind: GlassButtonStyle.Quiet
        rowControl: GlassButtonStyle.IconRowControl
        iconName: "plus"
        text: qsTr("crew.create_menu")
        onClicked: createMenu.popup(create, 0, create.height)
        VorlixMenu {
            id: createMenu
            objectName: "crew-create-menu"
            MenuItem {
                objectName: "crew-create-team"
                Accessible.description: AccessibleIdentifiers.describe(objectName)
                Accessible.onPressAction: triggered()
                text: qsTr("New agent team")
                Accessible.name: text
                onTriggered: header.page.teamForm.open()
            }
            MenuItem {
                objectName: "crew-create-group"
                Accessible.description: AccessibleIdentifiers.describe(objectName)
                Accessible.onPressAction: triggered()
                text: qsTr("New agent group")
                Accessible.name: text
                onTriggered: header.page.groupForm.open()
            }
        }
    }
    GlassButton {
        id: reload
        objectName: "crew-reload"
        Layout.alignment: Qt.AlignTop
        kind: GlassButtonStyle.Quiet
        rowControl: GlassButtonStyle.IconRowControl
        iconName: "arrow.clockwise"
        text: qsTr("macos.crew_control_view.reload_roster")
        onClicked: if (header.page.manager) header.page.manager.refresh()
        HoverHandler { id: reloadHover }
        PlainToolTip { visible: reloadHover.hovered; text: reload.text }
    }
}
