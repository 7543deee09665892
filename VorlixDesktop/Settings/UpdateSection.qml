import QtQuick
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.Maintenance

// The update card: one button that asks the app-wide update checker for a
// check, and once it was pressed, what that check found (the status panel
// shows the result and offers the installation).
ColumnLayout {
    id: section
    objectName: "updateSection"
    spacing: 6
    readonly property string title: qsTr("Check for Updates")
    // The button was pressed on this page: its outcome is shown beneath.
    property bool asked: false
    readonly property int kind: UpdateChecker.kind

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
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
            onClicked: {
                section.asked = true
                UpdateChecker.check()
            }
        }
    }
    Text {
        objectName: "updateCheckResult"
        Layout.fillWidth: true
        visible: section.asked && text !== ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: FontScale.footnote
        color: VovevTheme.textMuted
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        text: {
            switch (section.kind) {
            case UpdateChecker.Checking: return qsTr("checking…")
            case UpdateChecker.UpToDate:
                return LanguageManager.fill(qsTr("update.current.format"), [String(UpdateChecker.build)])
            case UpdateChecker.UpdateAvailable:
                return LanguageManager.fill(qsTr("settings.update.available"), [UpdateChecker.version])
            case UpdateChecker.PendingRestart:
                return LanguageManager.fill(qsTr("update.pending_restart"), ["Vorlix Desktop"])
            case UpdateChecker.Failed:
                return UpdateChecker.message !== "" ? qsTr(UpdateChecker.message) : qsTr("update.check_failed")
            default: return ""
            }
        }
    }
}
