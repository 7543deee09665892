import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vorlix.Foundation
import Vorlix.UiKit
import Vorlix.TaskBoard

// The diagnostics card: crash-report sharing and activity recording. Each
// switch shows the value stored in the diagnostics file; a change that could
// not be stored leaves the switch where it was and says why.
ColumnLayout {
    id: section
    objectName: "diagnosticsSection"
    spacing: 12


    Text {
        text: qsTr("macos.settings.diagnostics")
        textFormat: Text.PlainText
        Accessible.role: Accessible.Heading
        Accessible.name: text
        font: FontScale.title
        color: VovevTheme.textPrimary
    }
    DiagnosticsSwitch {
        objectName: "shareCrashReportsSwitch"
        identifier: "settings-share-crash-reports"
        Layout.fillWidth: true
        title: qsTr("Share Crash Reports")
        on: CrashReportingSettings.isEnabled
        saveError: CrashReportingSettings.saveError
        errorText: qsTr("macos.settings.save_failed")
        onFlipRequested: CrashReportingSettings.toggle()
    }
    DiagnosticsSwitch {
        objectName: "recordActivitySwitch"
        identifier: "settings-record-activity"
        Layout.fillWidth: true
        title: qsTr("Record Activity")
        on: ActivityRecordingSettings.isEnabled
        saveError: ActivityRecordingSettings.saveError
        errorText: qsTr("macos.settings.save_failed")
        onFlipRequested: ActivityRecordingSettings.toggle()
    }
}
