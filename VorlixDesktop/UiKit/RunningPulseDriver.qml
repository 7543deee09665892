import QtQuick
import Vorlix.UiKit

// Publishes one shared pulse to every running indicator below it, so all of
// them pulse in step. The phase turns true once, when the driver comes on
// screen; `level` then oscillates 0…1 ease-in-out every 1.1 s, forever.
RunningPulseClock {
    id: driver
    default property alias content: holder.data

    RunningPulse.driver: driver

    Component.onCompleted: phase = true

    SequentialAnimation on level {
        running: driver.phase
        loops: Animation.Infinite
        NumberAnimation { from: 0; to: 1; duration: VovevTheme.pulseDuration; easing.type: Easing.InOutQuad }
        NumberAnimation { from: 1; to: 0; duration: VovevTheme.pulseDuration; easing.type: Easing.InOutQuad }
    }

    Item {
        id: holder
        anchors.fill: parent
    }
}
