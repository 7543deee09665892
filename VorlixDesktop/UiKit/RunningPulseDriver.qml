import QtQuick
import Vorlix.UiKit

// Publishes one shared pulse to every running indicator below it, so all of
// them pulse in step. The phase turns true once, when the driver comes on
// screen; `level` then oscillates 0…1 ease-in-out every 1.1 s, forever, set
// at each tick of the shared step clock while the driver is shown (the
// indicators repaint twice a second, not every frame, and not at all
// while hidden).
RunningPulseClock {
    id: driver
    default property alias content: holder.data

    RunningPulse.driver: driver

    Component.onCompleted: phase = true

    StepClockUser {
        id: clockUser
        active: driver.phase
    }
    Connections {
        target: clockUser.held ? StepClock : null
        function onTicked() {
            const half = VovevTheme.pulseDuration / 1000
            const t = (StepClock.seconds % (2 * half)) / half
            const x = t <= 1 ? t : 2 - t
            driver.level = x < 0.5 ? 2 * x * x : 1 - Math.pow(-2 * x + 2, 2) / 2
        }
    }

    Item {
        id: holder
        anchors.fill: parent
    }
}
