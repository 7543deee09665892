import QtQuick
import Vorlix.UiKit

// The app's indeterminate progress mark: spokes lit in turn, one step at each
// tick of the shared step clock (as the system's spinner steps), so it
// repaints its own square (one picture) twice a second and only while it is
// shown; hidden, it does not follow the clock at all.
Item {
    id: spinner
    property bool running: true
    property color color: VovevTheme.textMuted
    readonly property int spokes: 8
    // Follows the clock only while running.
    readonly property int lit: clockUser.held ? ((StepClock.step % spokes) + spokes) % spokes : 0

    implicitWidth: 20
    implicitHeight: 20
    Accessible.role: Accessible.Animation
    Accessible.ignored: !visible

    StepClockUser {
        id: clockUser
        active: spinner.running
        width: 0
        height: 0
    }

    SpokeWheel {
        anchors.fill: parent
        visible: spinner.running
        spokes: spinner.spokes
        lit: spinner.lit
        color: spinner.color
    }
}
