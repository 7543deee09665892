import QtQuick
import Vorlix.UiKit

// The daemon's status as a coloured dot, in the tone's colour.
Rectangle {
    required property int tone
    width: 8
    height: 8
    radius: width / 2
    color: (VovevTheme.dark, VovevTheme.accent, VovevTheme.tone(tone))
}
