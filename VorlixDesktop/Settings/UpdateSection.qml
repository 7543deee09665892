import QtQuick
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Maintenance

// The update card: one button that asks the app-wide update checker for a
// check. The checker shows its result where updates are shown.
RowLayout {
    id: section
    objectName: "updateSection"
    spacing: 8
    readonly property string title: qsTr("Check for Updates")

    SymbolIcon { name: "arrow.clockwise.circle"; size: 15; color: VovevTheme.accent }
    Text {
        text: section.title
        textFormat: Text.PlainText
        Accessible.name: text
        font: FontScale.paragraph
        color: VovevTheme.textPrimary
    }
    Item { Layout.fillWidth: true }
    GlassButton {
        objectName: "checkForUpdatesButton"
        Accessible.description: AccessibleIdentifiers.describe("settings-check-updates")
        kind: GlassButtonStyle.Quiet
        text: section.title
        onClicked: UpdateChecker.check()
    }
}
