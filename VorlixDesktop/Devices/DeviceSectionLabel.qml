import QtQuick
import Vorlix.UiKit

// A Devices section's title: upper case, small, muted, spaced.
Text {
    textFormat: Text.PlainText
    Accessible.name: text
    font.family: FontScale.captionSemibold.family
    font.pixelSize: FontScale.captionSemibold.pixelSize
    font.weight: FontScale.captionSemibold.weight
    font.letterSpacing: 0.6
    font.capitalization: Font.AllUppercase
    color: VovevTheme.textMuted
}
