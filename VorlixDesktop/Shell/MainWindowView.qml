import QtQuick
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Shell

// The main window's content: the rail at the leading edge and the routed
// surface beside it. The Live Terminal layer always stays in the tree; other
// pages are laid over it, so switching away and back keeps its state.
GlassWindowRoot {
    id: view
    objectName: "mainWindowView"
    surface: "main-window"
    implicitWidth: 1040
    implicitHeight: 660

    readonly property string selected: MainWindowRouter.selectedSurface
    readonly property bool showsTerminal: selected === "terminal-viewer"
    readonly property bool wallpaperActive: WallpaperEnvironment.active

    VovevBackdrop { visible: !view.wallpaperActive }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        SurfaceLauncherRail {
            Layout.fillHeight: true
            Layout.preferredWidth: 56
            selectedSurfaceID: view.selected
            onSelected: surface => MainWindowRouter.present(surface.id)
        }

        Item {
            id: contentArea
            objectName: "contentArea"
            Layout.fillWidth: true
            Layout.fillHeight: true

            // Live Terminal: made once, hidden and inert while another page shows.
            Item {
                id: terminalLayer
                objectName: "liveTerminalLayer"
                anchors.fill: parent
                opacity: view.showsTerminal ? 1 : 0
                enabled: view.showsTerminal
                Accessible.ignored: !view.showsTerminal

                SurfaceEmptyState {
                    anchors.fill: parent
                    icon: "terminal"
                    title: (LanguageManager.language, LanguageManager.L("Live Terminal"))
                }
            }

            Loader {
                id: pageLayer
                objectName: "pageLayer"
                anchors.fill: parent
                active: !view.showsTerminal
                opacity: active ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: VovevTheme.motionDuration; easing.type: Easing.InOutQuad } }
                sourceComponent: pageComponent
            }
        }
    }

    // One command per surface: Ctrl+Shift+key, never a bare Ctrl combination
    // a terminal needs.
    Instantiator {
        model: MainWindowRouter.allSurfaces
        delegate: Shortcut {
            required property vorlixSurface surface
            objectName: "command-" + surface.id
            sequence: surface.shortcut
            enabled: surface.shortcut !== ""
            context: Qt.ApplicationShortcut
            onActivated: MainWindowRouter.present(surface.id)
        }
    }

    // Escape leaves a pushed page; elsewhere it stays with the page.
    Shortcut {
        sequence: "Escape"
        enabled: MainWindowRouter.showsPushedPage
        onActivated: MainWindowRouter.goBack()
    }

    Component {
        id: pageComponent
        Item {
            objectName: "page-" + view.selected
            // Hides the terminal underneath when there is no wallpaper.
            VovevBackdrop { visible: !view.wallpaperActive }
            ColumnLayout {
                anchors.fill: parent
                spacing: 0
                PushedSurfaceNavigationHeader {
                    Layout.fillWidth: true
                    visible: MainWindowRouter.showsPushedPage
                }
                SurfacePage {
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    surfaceID: view.selected
                }
            }
        }
    }
}
