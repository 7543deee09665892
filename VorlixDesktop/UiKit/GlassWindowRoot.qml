import QtQuick
import Vorlix.UiKit

// The root of every page frame, sheet and panel. Over a wallpaper: the photo
// layer, an adaptive glass page surface and the dark scheme for all of it,
// unless the user chose the light appearance (then the surfaces' light wash);
// otherwise a plain glass surface in the app's scheme.
Item {
    id: root
    // true or false decides; undefined lets the wallpaper environment decide.
    property var wallpaperActive: undefined
    // Names the surface in the wallpaper compose log.
    property string surface: "glass-window-root"
    default property alias content: contentArea.data
    readonly property alias contentItem: contentArea

    readonly property bool active: wallpaperActive === undefined || wallpaperActive === null
        ? WallpaperEnvironment.active : !!wallpaperActive
    readonly property bool hasImage: WallpaperEnvironment.image.toString() !== ""
    readonly property var tintOverride: WallpaperEnvironment.pageGlassTintOverride
    readonly property real pageTintOpacity: active
        ? (tintOverride === undefined || tintOverride === null ? 0.6 : tintOverride) : 0.82

    readonly property bool forcesDark: active && ThemeManager.preference !== "light"
    VovevTheme.scheme: forcesDark ? VovevTheme.Dark : VovevTheme.Inherit
    // The Basic style's own controls inside draw from the tokens: an off
    // switch's track, a slider's groove and a handle's rim in the control
    // edge, what is on or filled in the accent.
    palette.midlight: VovevTheme.controlEdge
    palette.mid: VovevTheme.controlEdge
    palette.dark: VovevTheme.accent
    VovevTheme.foregroundToken: active ? "textPrimaryOnWallpaper" : ""
    WallpaperEnvironment.photoLayer: underlay.item && underlay.item.hasImage ? underlay.item : null

    // Noted once the current round of changes has settled, so a wallpaper being
    // set or cleared logs its end state, not the steps in between.
    function logComposition() { WallpaperComposeLog.note(surface, active, hasImage) }
    function noteComposition() { Qt.callLater(logComposition) }
    Component.onCompleted: noteComposition()
    onActiveChanged: noteComposition()
    onHasImageChanged: noteComposition()
    onSurfaceChanged: noteComposition()

    Loader {
        id: underlay
        anchors.fill: parent
        active: root.active
        sourceComponent: WallpaperBackdropUnderlay {}
    }
    WallpaperAdaptiveSurface {
        objectName: "wallpaperPageSurface"
        anchors.fill: parent
        visible: root.active
        tint: VovevTheme.base
        tintOpacity: root.pageTintOpacity
        cornerRadius: 0
        sheen: true
        lightRole: "page"
    }
    VovevGlass {
        objectName: "plainPageSurface"
        anchors.fill: parent
        visible: !root.active
        tint: VovevTheme.base
        tintOpacity: 0.82
    }
    Item {
        id: contentArea
        anchors.fill: parent
    }
}
