import QtQuick
import QtTest
import Vorlix.UiKit

TestCase {
    id: testCase
    name: "EmptyState"
    width: 500
    height: 500
    visible: true
    when: windowShown

    Component {
        id: stateComponent
        SurfaceEmptyState { anchors.fill: parent; icon: "tray"; title: "inbox.empty.title"; message: "Nothing here." }
    }

    function find(root, name) {
        if (root.objectName === name)
            return root
        for (let i = 0; i < root.children.length; ++i) {
            const f = find(root.children[i], name)
            if (f)
                return f
        }
        return null
    }

    function test_textsOnly() {
        const s = createTemporaryObject(stateComponent, testCase)
        verify(!find(s, "emptyStatePrimary").visible)
        verify(!find(s, "emptyStateSecondary").visible)
        compare(find(s, "emptyStateTitle").text, "inbox.empty.title")
    }

    function test_pairsNeedBothHalves() {
        const s = createTemporaryObject(stateComponent, testCase, { actionTitle: "Go", secondaryAction: function() {} })
        verify(!find(s, "emptyStatePrimary").visible)
        verify(!find(s, "emptyStateSecondary").visible)
    }

    function test_defaultIconAndSecondaryAlone() {
        let primary = 0
        const s = createTemporaryObject(stateComponent, testCase, { actionTitle: "Create", action: function() { ++primary } })
        const button = find(s, "emptyStatePrimary")
        verify(button.visible)
        compare(button.iconName, "arrow.right.circle.fill")
        compare(button.kind, GlassButtonStyle.Prominent)
        mouseClick(button)
        compare(primary, 1)

        const alone = createTemporaryObject(stateComponent, testCase, { secondaryTitle: "Later", secondaryAction: function() {} })
        verify(!find(alone, "emptyStatePrimary").visible)
        const secondary = find(alone, "emptyStateSecondary")
        verify(secondary.visible)
        compare(secondary.kind, GlassButtonStyle.Quiet)
    }

    function test_longMessageWrapsWithin320() {
        const s = createTemporaryObject(stateComponent, testCase, {
            message: "A very long explanation that keeps going and going so that it must wrap over several lines instead of being cut off at the edge."
        })
        const message = find(s, "emptyStateMessage")
        verify(message.width <= 320)
        verify(message.lineCount > 1)
        verify(!message.truncated)
    }
}
