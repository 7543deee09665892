import QtQuick
import Vorlix.UiKit

// The small heading over a section of a page: its text upper case, semibold
// caption, muted, slightly spaced.
Text {
    textFormat: Text.PlainText
    font.family: FontScale.captionSemibold.family
    font.pixelSize: FontScale.captionSemibold.pixelSize
    font.weight: FontScale.captionSemibold.weight
    font.capitalization: Font.AllUppercase
    font.letterSpacing: 0.6
    color: VovevTheme.textMuted
    Accessible.role: Accessible.Heading
    Accessible.name: text
}
