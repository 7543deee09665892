import QtQuick
import Vorlix.UiKit

// One count of the roster ("3 working") in a given colour.
Text {
    property color tint: VovevTheme.textMuted
    textFormat: Text.PlainText
    font: FontScale.micro
    color: tint
    elide: Text.ElideNone
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
