import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Routing

// The skills page: the user-facing managed skills as cards with their install
// state (read again every second while shown), and a footer with the install
// summary or the last sync's result, "Sync All Skills" and "Open Skills Folder".
GlassWindowRoot {
    id: page
    objectName: "skillsView"
    surface: "glass-window-root"

    property SkillsStore store: RoutingPages.createSkillsStore(page)


    Component.onCompleted: store.shown = true
    Component.onDestruction: if (store) store.shown = false

    PageReadingColumn {
        id: readingColumn
        anchors.fill: parent
        alignment: Qt.AlignTop | Qt.AlignLeft

        Item {
            height: readingColumn.height

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                // ---- header ------------------------------------------------------------
                Item {
                    Layout.fillWidth: true
                    implicitHeight: header.implicitHeight + 36
                    LaneTextSurface {
                        anchors.fill: parent
                        active: WallpaperEnvironment.active
                    }
                    ColumnLayout {
                        id: header
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.leftMargin: 20
                        anchors.rightMargin: 20
                        spacing: 3
                        Text {
                            objectName: "skillsTitle"
                            text: qsTr("Vorlix Skills")
                            textFormat: Text.PlainText
                            font: FontScale.sectionTitle
                            color: VovevTheme.textPrimary
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }
                        Text {
                            Layout.fillWidth: true
                            text: qsTr("Commands your AI coding agents can use in the terminal.")
                            textFormat: Text.PlainText
                            font: FontScale.bodyRegular
                            color: VovevTheme.textMuted
                            wrapMode: Text.Wrap
                            Accessible.name: text
                        }
                        Text {
                            text: qsTr("Your agents use this automatically")
                            textFormat: Text.PlainText
                            font: FontScale.caption
                            color: VovevTheme.textMuted
                            Accessible.name: text
                        }
                    }
                }
                GlassHairlineDivider {}

                // ---- cards --------------------------------------------------------------
                ScrollView {
                    id: scroll
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.minimumHeight: 120
                    contentWidth: availableWidth
                    clip: true

                    Item {
                        width: scroll.availableWidth
                        implicitHeight: cards.implicitHeight + 16
                        VovevGlass {
                            anchors.fill: cards
                            visible: !WallpaperEnvironment.active
                            tint: VovevTheme.panel
                            tintOpacity: 0.55
                            cornerRadius: 8
                        }
                        ColumnLayout {
                            id: cards
                            x: 16
                            y: 8
                            width: parent.width - 32
                            spacing: 0
                            Repeater {
                                model: page.store.cards
                                delegate: SkillCardView {
                                    store: page.store
                                }
                            }
                        }
                    }
                }
                GlassHairlineDivider {}

                // ---- footer ---------------------------------------------------------------
                RowLayout {
                    Layout.fillWidth: true
                    Layout.margins: 12
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    spacing: 4
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            objectName: "skillsStatus"
                            Layout.fillWidth: true
                            text: (LanguageManager.language, page.store.statusText)
                            textFormat: Text.PlainText
                            font: FontScale.caption
                            color: page.store.statusWarns ? VovevTheme.statusWarn : VovevTheme.textMuted
                            wrapMode: Text.Wrap
                            Accessible.name: text
                        }
                        Text {
                            Layout.fillWidth: true
                            text: qsTr("Installed by the Vorlix daemon into ~/.claude/skills.")
                            textFormat: Text.PlainText
                            font: FontScale.caption
                            color: VovevTheme.textMuted
                            wrapMode: Text.Wrap
                            Accessible.name: text
                        }
                        Text {
                            objectName: "skillsHidden"
                            Layout.fillWidth: true
                            visible: page.store.internalCount > 0
                            text: LanguageManager.fill(qsTr("macos.skills.hidden_installed"), [page.store.internalCount])
                            textFormat: Text.PlainText
                            font: FontScale.caption
                            color: VovevTheme.textMuted
                            wrapMode: Text.Wrap
                            Accessible.name: text
                        }
                    }
                    SkillsSyncButton {
                        daemonAvailable: page.store.daemonAvailable
                        syncInFlight: page.store.syncInFlight
                        onSyncRequested: page.store.syncAll()
                    }
                    Button {
                        id: openFolder
                        objectName: "skills-open-folder"
                        flat: true
                        padding: 4
                        text: qsTr("Open Skills Folder")
                        enabled: page.store.skillsFolderExists
                        font: FontScale.caption
                        Accessible.name: text
                        Accessible.onPressAction: if (enabled) clicked()
                        Keys.onReturnPressed: if (enabled) clicked()
                        Keys.onEnterPressed: if (enabled) clicked()
                        onClicked: page.store.openSkillsFolder()
                        background: Rectangle {
                            radius: 4
                            color: openFolder.hovered && openFolder.enabled ? VovevTheme.hoverFill : "transparent"
                            FocusRing { shown: openFolder.visualFocus; radius: parent.radius }
                        }
                        contentItem: Text {
                            text: openFolder.text
                            textFormat: Text.PlainText
                            font: openFolder.font
                            color: openFolder.enabled ? VovevTheme.textPrimary : VovevTheme.textMuted
                        }
                    }
                }
            }
        }
    }
}
