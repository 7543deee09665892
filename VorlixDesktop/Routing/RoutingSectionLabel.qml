import QtQuick
import Vorlix.UiKit

// The small label over a section of a routing page: its title upper-cased,
// muted, slightly spaced.
Text {
    required property string title
    text: title.toUpperCase()
    textFormat: Text.PlainText
    font.family: FontScale.captionSemibold.family
    font.pixelSize: FontScale.captionSemibold.pixelSize
    font.weight: FontScale.captionSemibold.weight
    font.letterSpacing: 0.6
    color: VovevTheme.textMuted
    Accessible.role: Accessible.Heading
    Accessible.name: title
}
