import QtQuick
import QtTest
import Vorlix.UiKit

// Indefinite animations (spinners, turning marks, the running pulse) step on
// the one step clock, which runs only while one of them is shown in a shown
// window: nothing animates the window's frames otherwise.
TestCase {
    id: testCase
    name: "Animations"
    width: 400
    height: 300
    visible: true
    when: windowShown

    Component {
        id: spinners
        Item {
            property alias spinner: spinner
            property alias mark: mark
            property alias pulse: pulse
            ProgressSpinner { id: spinner; width: 20; height: 20 }
            Text { id: mark; text: "↻" }
            SteppedTurn { target: mark; running: false }
            RunningPulseDriver { id: pulse; visible: false }
        }
    }

    Component {
        id: window
        Window {
            property alias spinner: spinner
            width: 100
            height: 100
            ProgressSpinner { id: spinner; width: 20; height: 20 }
        }
    }

    function test_shownSpinnersHoldTheClock() {
        verify(!StepClock.running)
        const tree = createTemporaryObject(spinners, testCase)
        tryVerify(() => StepClock.running)
        const step = StepClock.step
        tryVerify(() => StepClock.step > step + 1)
        // Hidden, stopped or gone: the clock stops with the last of them.
        tree.spinner.visible = false
        verify(!StepClock.running)
        tree.spinner.visible = true
        verify(StepClock.running)
        tree.spinner.running = false
        verify(!StepClock.running)
        tree.spinner.running = true
        verify(StepClock.running)
        tree.destroy()
        tryVerify(() => !StepClock.running)
    }

    function test_turningMarkSteps() {
        const tree = createTemporaryObject(spinners, testCase)
        tree.spinner.running = false
        verify(!StepClock.running)
        tree.children[2].running = true
        tryVerify(() => tree.mark.rotation > 0)
        tree.children[2].running = false
        verify(!StepClock.running)
    }

    function test_hiddenSpinnerDoesNotFollowTheClock() {
        const tree = createTemporaryObject(spinners, testCase)
        tree.spinner.visible = false
        // The turning mark holds the clock; the hidden spinner's spokes stay.
        tree.children[2].running = true
        tryVerify(() => StepClock.running)
        const lit = tree.spinner.lit
        const step = StepClock.step
        tryVerify(() => StepClock.step > step + 1)
        compare(tree.spinner.lit, lit)
        tree.children[2].running = false
        verify(!StepClock.running)
    }

    function test_pulseStepsOnlyWhileShown() {
        const tree = createTemporaryObject(spinners, testCase)
        tree.spinner.running = false
        verify(!StepClock.running)
        // Hidden, it does not move.
        wait(350)
        compare(tree.pulse.level, 0)
        tree.pulse.visible = true
        tryVerify(() => StepClock.running)
        tryVerify(() => tree.pulse.level > 0)
        tree.pulse.visible = false
        verify(!StepClock.running)
    }

    function test_spinnerOfAHiddenWindowHoldsNothing() {
        const other = createTemporaryObject(window, testCase)
        verify(!StepClock.running)
        other.visible = true
        tryVerify(() => StepClock.running)
        other.visible = false
        tryVerify(() => !StepClock.running)
    }
}
