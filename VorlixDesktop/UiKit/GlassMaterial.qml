import QtQuick
import Vorlix.UiKit

// The blur under every glass surface: the wallpaper layer behind it, blurred.
// Without a wallpaper layer it draws nothing and the tint above it shows alone.
Item {
    id: material
    readonly property Item photoLayer: WallpaperEnvironment.photoLayer
    // Shader effects need a GPU scene graph; the software renderer shows the
    // (already blurred) wallpaper layer through the tint instead.
    readonly property bool shadersAvailable: GraphicsInfo.api !== GraphicsInfo.Software
        && GraphicsInfo.api !== GraphicsInfo.Unknown
    readonly property bool blurring: shadersAvailable && photoLayer !== null && photoLayer.visible
        && width > 0 && height > 0
    property real blurRadius: 32
    property rect sourceArea: Qt.rect(0, 0, width, height)

    function track() {
        if (!blurring)
            return
        const p = material.mapToItem(photoLayer, 0, 0)
        const next = Qt.rect(p.x, p.y, material.width, material.height)
        if (next.x !== sourceArea.x || next.y !== sourceArea.y
                || next.width !== sourceArea.width || next.height !== sourceArea.height)
            sourceArea = next
    }
    onWidthChanged: track()
    onHeightChanged: track()
    onBlurringChanged: track()
    Component.onCompleted: track()
    Connections {
        target: material.blurring ? material.Window.window : null
        function onAfterAnimating() { material.track() }
    }

    Loader {
        objectName: "glassBlur"
        anchors.fill: parent
        active: material.blurring
        // By address, not by type: nothing of the blur loads until it is needed.
        source: "GlassBlur.qml"
        onLoaded: {
            item.photoLayer = Qt.binding(() => material.photoLayer)
            item.sourceArea = Qt.binding(() => material.sourceArea)
            item.radius = Qt.binding(() => material.blurRadius)
        }
    }
}
