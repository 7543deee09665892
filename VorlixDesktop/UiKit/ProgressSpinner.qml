import QtQuick
import Vorlix.UiKit

// The app's indeterminate progress mark: spokes lit in turn, one step every
// 200 ms on the shared step clock (as the system's spinner steps), so it
// repaints its own square five times a second and only while it is shown.
Item {
    id: spinner
    property bool running: true
    property color color: VovevTheme.textMuted
    readonly property int spokes: 8
    readonly property int lit: ((StepClock.step % spokes) + spokes) % spokes

    implicitWidth: 20
    implicitHeight: 20
    Accessible.role: Accessible.Animation
    Accessible.ignored: !visible

    StepClockUser {
        active: spinner.running
        width: 0
        height: 0
    }

    Repeater {
        model: spinner.running ? spinner.spokes : 0
        Rectangle {
            required property int index
            width: Math.max(1.5, spinner.width * 0.1)
            height: spinner.height * 0.28
            radius: width / 2
            x: (spinner.width - width) / 2
            color: spinner.color
            // The lit spoke, then a fading trail behind it.
            opacity: 1 - 0.8 * (((spinner.lit - index) % spinner.spokes + spinner.spokes) % spinner.spokes) / spinner.spokes
            transform: Rotation {
                origin.x: width / 2
                origin.y: spinner.height / 2
                angle: index * 360 / spinner.spokes
            }
        }
    }
}
