import QtQuick
import QtQuick.Layouts
import Vorlix.UiKit

// One line for a failed relay request: the readable message for its raw text
// and, when the failure has a remedy (or a retry was given), a button for it.
RowLayout {
    id: row
    property string raw
    // A function that repeats the failed operation, or undefined.
    property var retry: undefined

    readonly property bool hasRetry: typeof retry === "function"
    readonly property var resolved: ActionableFailureResolver.resolve(raw, hasRetry)
    readonly property bool hasAction: resolved.action !== "none" && resolved.actionTitle !== undefined
    readonly property string actionIdentifier: "failure-action-"
        + (resolved.code !== undefined && resolved.code !== null && resolved.code !== "" ? resolved.code : "retry")

    spacing: 8
    Accessible.role: Accessible.Grouping

    SymbolIcon {
        Layout.alignment: Qt.AlignTop
        name: "exclamationmark.triangle.fill"
        size: 11
        color: VovevTheme.systemOrange
    }
    Text {
        objectName: "failureMessage"
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        text: row.resolved.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font: FontScale.caption
        color: VovevTheme.textPrimary
    }
    GlassButton {
        objectName: row.actionIdentifier
        Layout.alignment: Qt.AlignTop
        visible: row.hasAction
        kind: GlassButtonStyle.Quiet
        text: row.hasAction ? row.resolved.actionTitle : ""
        onClicked: {
            if (row.resolved.action === "retry" && row.hasRetry)
                row.retry()
            else if (row.resolved.action === "remedy")
                ActionableFailureResolver.performRemedy(row.resolved.code)
        }
    }
}
