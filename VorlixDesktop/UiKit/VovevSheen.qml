import QtQuick
import Vorlix.UiKit

// The soft light gradient laid over a glass tint.
Rectangle {
    id: sheen
    property real cornerRadius: 0
    radius: cornerRadius
    gradient: VovevTheme.dark ? darkGradient : lightGradient
    Gradient {
        id: darkGradient
        GradientStop { position: 0.0; color: Qt.rgba(1, 1, 1, 0.06) }
        GradientStop { position: 0.5; color: "transparent" }
        GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.05) }
    }
    Gradient {
        id: lightGradient
        GradientStop { position: 0.0; color: Qt.rgba(1, 1, 1, 0.5) }
        GradientStop { position: 0.5; color: Qt.rgba(1, 1, 1, 0) }
        GradientStop { position: 1.0; color: Qt.rgba(1, 1, 1, 0) }
    }
}
