import QtQuick
import Vorlix.UiKit

// A named symbol drawn as a glyph of the UI font.
Text {
    id: icon
    property string name
    property real size: 13
    text: SymbolGlyphs.glyph(name)
    textFormat: Text.PlainText
    font.pixelSize: size
    color: VovevTheme.foreground
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}
