import QtQuick
import Vorlix.UiKit

// The flat canvas of a window or pane without a wallpaper.
Rectangle {
    anchors.fill: parent
    color: VovevTheme.base
}
