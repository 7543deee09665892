import QtQuick
import Vorlix.UiKit

// The theme colour of a task status's tone, in the scheme where it is placed.
Item {
    required property int tone
    readonly property color color: (VovevTheme.dark, VovevTheme.accent, VovevTheme.tone(tone))
    visible: false
}
