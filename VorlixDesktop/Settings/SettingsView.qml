import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Shell
import Vorlix.Routing
import Vorlix.Maintenance
import Vorlix.Settings

// The settings page of the main window: a header with the title, the
// subtitle and the tab picker, and below it the selected tab's sections, each
// as its own island over the wallpaper. The selected tab is the router's, so
// the page reopens on the last tab picked while the app runs.
GlassWindowRoot {
    id: page
    objectName: "settingsView"
    surface: "settings-view"

    readonly property bool wallpaperActive: WallpaperEnvironment.active
    // Over a wallpaper the page's own tint is the lane scrim below, which
    // follows the photo's luminance and the stored transparency.
    WallpaperEnvironment.pageGlassTintOverride: 0
    readonly property string tab: MainWindowRouter.settingsTab
    readonly property var sections: tabs.sections(tab)
    // A tab opens at its top.
    onTabChanged: scroller.contentItem.contentY = 0


    SettingsTabModel { id: tabs }

    // Sections another area owns, loaded by address from its module.
    readonly property var sectionSources: ({
        "tmux-source": "qrc:/Vorlix/Setup/TerminalSourceSettingsSection.qml"
    })

    Component { id: appearanceSection; AppearanceSettingsView {} }
    Component { id: launchAtLoginSection; LaunchAtLoginSection {} }
    Component { id: languageSection; SettingsCard { LanguageSection { width: parent.width } } }
    Component { id: versionSection; VersionSection {} }
    Component { id: updateSection; SettingsCard { UpdateSection { width: parent.width } } }
    // The routing page scrolls itself: it takes the height the tab shows. It
    // lies on this page's wallpaper glass, so it draws a plain glass of its own,
    // not the photo a second time under a thinner one.
    Component {
        id: routingSection
        RoutingSettingsView { implicitHeight: Math.max(420, scroller.availableHeight - 40); wallpaperActive: false }
    }
    Component { id: storageSection; StorageSettingsView {} }
    Component { id: diagnosticsSection; SettingsCard { DiagnosticsSection { width: parent.width } } }
    Component { id: uninstallSection; UninstallSection { manager: UninstallManager } }
    Component {
        id: pendingSection
        SettingsCard {
            Text {
                width: parent.width
                text: qsTr("macos.settings.section_pending")
                textFormat: Text.PlainText
                Accessible.name: text
                wrapMode: Text.Wrap
                font: FontScale.footnote
                color: VovevTheme.textMuted
            }
        }
    }
    function ownSection(id) {
        switch (id) {
        case "appearance": return appearanceSection
        case "launch-at-login": return launchAtLoginSection
        case "language": return languageSection
        case "version": return versionSection
        case "updates": return updateSection
        case "routing": return routingSection
        case "storage": return storageSection
        case "diagnostics": return diagnosticsSection
        case "uninstall": return uninstallSection
        default: return null
        }
    }

    WallpaperScrim {
        objectName: "settingsLaneScrim"
        anchors.fill: parent
        visible: page.wallpaperActive
        role: "lane"
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // ---- header ---------------------------------------------------------
        Item {
            Layout.fillWidth: true
            implicitHeight: headerColumn.implicitHeight

            LaneTextSurface {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                active: page.wallpaperActive
            }
            ColumnLayout {
                id: headerColumn
                width: parent.width
                spacing: 0
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 16
                    Layout.rightMargin: 16
                    Layout.topMargin: 14
                    Layout.bottomMargin: 14
                    spacing: 5
                    Text {
                        objectName: "settingsTitle"
                        text: qsTr("macos.settings_view.settings")
                        textFormat: Text.PlainText
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                        font: FontScale.sectionTitle
                        color: VovevTheme.textPrimary
                    }
                    Text {
                        Layout.fillWidth: true
                        text: qsTr("macos.settings.subtitle")
                        textFormat: Text.PlainText
                        Accessible.name: text
                        wrapMode: Text.Wrap
                        font: FontScale.bodyRegular
                        color: VovevTheme.textMuted
                    }
                }
                Rectangle { Layout.fillWidth: true; implicitHeight: 1; color: VovevTheme.hairline }
                SegmentedPicker {
                    objectName: "settingsTabPicker"
                    Accessible.name: qsTr("macos.settings_view.settings")
                    Accessible.description: AccessibleIdentifiers.describe("settings-tab-picker")
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    Layout.topMargin: 12
                    Layout.bottomMargin: 12
                    model: tabs
                    tabList: true
                    currentValue: page.tab
                    labelFor: (row) => qsTr(row.titleKey)
                    valueFor: (row) => row.tabId
                    onPicked: (value) => MainWindowRouter.settingsTab = value
                }
            }
        }

        // ---- the selected tab's sections -----------------------------------
        ScrollView {
            id: scroller
            objectName: "settingsScroller"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: availableWidth
            clip: true
            readonly property FocusScrollFollower focusFollower: FocusScrollFollower { flickable: scroller.contentItem }

            PageReadingColumn {
                width: scroller.availableWidth
                alignment: Qt.AlignTop | Qt.AlignLeft

                // The column gives it its width; the margins are its own.
                Column {
                    objectName: "settingsSections"
                    padding: 20
                    spacing: 20

                    Repeater {
                        model: page.sections
                        SettingsIsland {
                            required property string modelData
                            objectName: "settingsSection-" + modelData
                            width: Math.max(0, parent.width - 40)
                            wallpaperActive: page.wallpaperActive
                            Loader {
                                id: sectionLoader
                                width: parent.width
                                readonly property var own: page.ownSection(modelData)
                                readonly property string address: page.sectionSources[modelData] || ""
                                onStatusChanged: if (status === Loader.Error) sourceComponent = pendingSection
                                Component.onCompleted: {
                                    if (own)
                                        sourceComponent = own
                                    else if (address !== "")
                                        source = address
                                    else
                                        sourceComponent = pendingSection
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
