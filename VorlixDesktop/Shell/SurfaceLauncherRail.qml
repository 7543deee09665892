import QtQuick
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Account
import Vorlix.Shell

// The narrow column of surface buttons at the leading edge of the main
// window. It changes nothing itself: a chosen surface goes to `selected`;
// without a tray it ends with the status panel's entry (`statusPanelRequested`).
Item {
    id: rail
    required property string selectedSurfaceID
    // The account session; while signed in the rail ends with sign-out.
    property AccountSession session: AccountSession
    // The status panel's entry: shown when the window offers the panel, with
    // the daemon's status tone, and whether the panel is open.
    property bool offersStatusPanel: false
    property int statusTone: Tone.Reconnecting
    property bool statusPanelOpen: false
    signal selected(vorlixSurface surface)
    signal statusPanelRequested()

    readonly property bool wallpaperActive: WallpaperEnvironment.active
    readonly property bool zeroFillOnWallpaper: wallpaperActive && !VovevTheme.dark

    objectName: "surfaceLauncherRail"
    implicitWidth: 56
    Accessible.role: Accessible.ToolBar
    Accessible.name: qsTr("macos.surface_launcher.surface_launcher")

    Rectangle {
        anchors.fill: parent
        visible: !rail.wallpaperActive
        color: VovevTheme.flatChromeFill
    }
    WallpaperAdaptiveSurface {
        anchors.fill: parent
        visible: rail.wallpaperActive && !rail.zeroFillOnWallpaper
        tint: VovevTheme.base
        tintOpacity: WallpaperSurfaceTokens.scaledTint(0.62, 0.38, WallpaperPreferences.transparency)
        cornerRadius: 0
        sheen: true
        lightRole: "sidebarBand"
    }

    // The buttons scroll when the window is too low to show them all, and
    // Tab onto one out of sight scrolls it in.
    Flickable {
        id: buttons
        objectName: "railButtons"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: statusPanelButton.visible ? statusPanelButton.top : parent.bottom
        anchors.bottomMargin: statusPanelButton.visible ? 6 : 0
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight + 24
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        FocusScrollFollower { flickable: buttons }

        ColumnLayout {
            id: column
            objectName: "railColumn"
            y: 12
            width: buttons.width
            spacing: 6

            Repeater {
                model: MainWindowRouter.surfaces
                delegate: SurfaceLauncherButton {
                    Layout.alignment: Qt.AlignHCenter
                    isCurrent: surface.id === rail.selectedSurfaceID
                    onClicked: rail.selected(surface)
                }
            }
            Rectangle {
                objectName: "railDivider"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 6
                Layout.bottomMargin: 6
                width: 24
                height: 1
                color: VovevTheme.hairline
            }
            Repeater {
                model: MainWindowRouter.setupSurfaces
                delegate: SurfaceLauncherButton {
                    Layout.alignment: Qt.AlignHCenter
                    isCurrent: surface.id === rail.selectedSurfaceID
                    onClicked: rail.selected(surface)
                }
            }
            Rectangle {
                objectName: "railSignOutDivider"
                visible: signOut.visible
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 2
                Layout.bottomMargin: 2
                width: 24
                height: 1
                color: VovevTheme.hairline
            }
            RailLogoutButton {
                id: signOut
                visible: rail.session.isSignedIn
                Layout.alignment: Qt.AlignHCenter
            }
        }
    }

    RailStatusPanelButton {
        id: statusPanelButton
        visible: rail.offersStatusPanel
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        tone: rail.statusTone
        isOpen: rail.statusPanelOpen
        onClicked: rail.statusPanelRequested()
    }

    Rectangle {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 1
        color: VovevTheme.hairline
    }
}
