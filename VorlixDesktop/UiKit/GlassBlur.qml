import QtQuick
import Qt5Compat.GraphicalEffects

// The blurred slice of the wallpaper layer under a glass surface. Loaded by
// GlassMaterial only while there is a layer to blur, so the effects module
// and its shaders cost nothing without a wallpaper.
Item {
    id: blur
    property Item photoLayer: null
    property rect sourceArea
    property real radius: 32

    ShaderEffectSource {
        id: slice
        anchors.fill: parent
        visible: false
        sourceItem: blur.photoLayer
        sourceRect: blur.sourceArea
        live: true
    }
    FastBlur {
        anchors.fill: parent
        source: slice
        radius: blur.radius
        transparentBorder: false
        cached: true
    }
}
