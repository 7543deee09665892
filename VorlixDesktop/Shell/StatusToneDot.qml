import QtQuick
import Vorlix.UiKit
import Vorlix.Shell

// The daemon's status as a coloured dot, in the tone's colour.
Rectangle {
    required property int tone
    width: 8
    height: 8
    radius: width / 2
    color: {
        switch (tone) {
        case StatusTone.Running: return VovevTheme.running
        case StatusTone.Amber: return VovevTheme.statusWarn
        case StatusTone.Error: return VovevTheme.statusErr
        }
        return VovevTheme.reconnecting
    }
}
