import QtQuick
import Vorlix.UiKit

// Turns `target` a step at each tick of the shared step clock while `running`
// and shown: a turning mark that repaints twice a second, not every frame.
Item {
    id: turn
    required property Item target
    property bool running: true
    // Degrees per step of the clock (45: a turn every 4 s).
    property real stepAngle: 45
    width: 0
    height: 0

    StepClockUser {
        id: user
        active: turn.running && turn.target.visible
    }
    Connections {
        target: user.held ? StepClock : null
        function onTicked() { turn.target.rotation = (turn.target.rotation + turn.stepAngle) % 360 }
    }
}
