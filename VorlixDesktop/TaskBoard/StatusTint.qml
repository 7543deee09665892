import QtQuick
import Vorlix.UiKit
import Vorlix.TaskBoard

// The theme colour of a task status's tone (TaskStatusTone), in the scheme
// where it is placed.
Item {
    required property int tone
    readonly property color color: tone === TaskStatusTone.Accent ? VovevTheme.accent
        : tone === TaskStatusTone.Review ? VovevTheme.reconnecting
        : tone === TaskStatusTone.Attention ? VovevTheme.systemOrangeText
        : VovevTheme.textMuted
    visible: false
}
